// A service that tests can replace: the standard object, unless another was installed.
#pragma once

namespace shell {

template <class Service, class Standard = Service>
class Seam {
  public:
    Service& current() { return replacement_ != nullptr ? *replacement_ : standard_; }
    Service& standard() { return standard_; }
    // Nullptr restores the standard object; a replacement is not owned.
    void replace(Service* replacement) { replacement_ = replacement; }

  private:
    Standard standard_;
    Service* replacement_ = nullptr;
};

}  // namespace shell
