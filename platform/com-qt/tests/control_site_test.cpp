// The container site with the real view control: the control's window sits in the
// placeholder and follows its size through the extent and the object rectangle.
#include <gtest/gtest.h>

#include <QWidget>

#include "comlite-qt/control_site.hpp"
#include "qt_application.hpp"
#include "quarvo/ImageViewLib.hpp"
#include "server_library.hpp"

namespace {

class ControlSiteTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { quarvo_test::EnsureApplication(); }
    void SetUp() override {
        // The variable is static, so the server library is loaded once for the whole suite, while
        // registration and creation repeat for each test.
        static testing_support::ServerLibrary library("QuarvoImageView");
        ASSERT_NE(library.handle, nullptr) << library.path;
        ASSERT_EQ(library.registerServer(), S_OK);
        ASSERT_EQ(CoCreateInstance(quarvo::view::CLSID_ImageView, nullptr, CLSCTX_ALL, IID_IUnknown,
                                   reinterpret_cast<void**>(&control)),
                  S_OK);
        // The first checks expect the extent and geometry that follow from 200 x 120.
        placeholder.resize(200, 120);
        placeholder.show();  // a hidden widget gets its resize events only when shown
    }
    void TearDown() override {
        if (control != nullptr) {
            control->Release();
        }
    }

    // Reads the extent back from the control itself, so the checks see what the site passed
    // through SetExtent.
    SIZEL extent() {
        IOleObject* object = nullptr;
        SIZEL size{0, 0};
        control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object));
        object->GetExtent(DVASPECT_CONTENT, &size);
        object->Release();
        return size;
    }

    QWidget placeholder;
    IUnknown* control = nullptr;
};

TEST_F(ControlSiteTest, TheControlsWindowFillsThePlaceholderAndFollowsItsSize) {
    comqt::ControlSite site(&placeholder);
    ASSERT_EQ(site.attach(control), S_OK);
    QWidget* window = site.controlWindow();
    ASSERT_NE(window, nullptr);
    // The control's window is parented to the placeholder, which is the handle that DoVerb
    // received.
    EXPECT_EQ(window->parentWidget(), &placeholder);
    EXPECT_EQ(window->geometry(), QRect(0, 0, 200, 120));
    // 200 x 120 pixels at 96 per inch: 5291.67 x 3175 HIMETRIC.
    EXPECT_EQ(extent().cx, 5292);
    EXPECT_EQ(extent().cy, 3175);

    placeholder.resize(333, 77);
    // Because the placeholder is shown, the resize event reaches the site's filter at once, so the
    // new geometry is visible immediately.
    EXPECT_EQ(window->geometry(), QRect(0, 0, 333, 77));
    EXPECT_EQ(extent().cx, 8811);  // 333 * 2540 / 96 = 8810.6
    EXPECT_EQ(extent().cy, 2037);  // 77 * 2540 / 96 = 2037.3

    IOleObject* object = nullptr;
    control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object));
    IOleClientSite* given = nullptr;
    // GetClientSite adds a reference, and the Release below only decrements the site's count.
    object->GetClientSite(&given);
    EXPECT_NE(given, nullptr);
    if (given != nullptr) {
        given->Release();
    }

    site.detach();
    // detach cleared inPlace_, so controlWindow has nothing to ask.
    EXPECT_EQ(site.controlWindow(), nullptr);
    object->GetClientSite(&given);
    EXPECT_EQ(given, nullptr) << "the control lets the site go";
    object->Release();
}

TEST_F(ControlSiteTest, AnObjectThatCannotBeEmbeddedIsRefused) {
    comqt::ControlSite site(&placeholder);
    // A null control is refused with E_POINTER before any query is made, which leaves the site
    // empty.
    EXPECT_EQ(site.attach(nullptr), E_POINTER);
    EXPECT_FALSE(site.attached());
}

}  // namespace
