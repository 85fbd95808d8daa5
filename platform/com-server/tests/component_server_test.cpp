// Libraries of plain classes: several classes per library, found by class identifier and
// registered under their ProgIDs.
#include <gtest/gtest.h>

#include "comlite-server/component_server.hpp"
#include "comlite/registry.hpp"

namespace {

namespace reg = com::registry;

// Counts calls to createNothing, so a test can see that CreateInstance reached the class's
// creation function.
int g_created = 0;

HRESULT createNothing(IUnknown*, REFIID, void** object) {
    ++g_created;
    *object = nullptr;
    return E_NOINTERFACE;
}

constexpr CLSID kFirst = {0x11111111, 1, 1, {1, 1, 1, 1, 1, 1, 1, 1}};
constexpr CLSID kSecond = {0x22222222, 2, 2, {2, 2, 2, 2, 2, 2, 2, 2}};
// The second class has an empty ProgID, so registration writes only its CLSID keys, and
// unregistration deletes no ProgID key for it.
const comserver::ComponentClass kClasses[] = {
    {kFirst, "Sample.First", "First Class", &createNothing},
    {kSecond, "", "Second Class", &createNothing},
};

TEST(ComponentServer, FindsEachClassAndRefusesOthers) {
    IClassFactory* factory = nullptr;
    ASSERT_EQ(comserver::getComponentClassObject(kClasses, kSecond, IID_IClassFactory,
                                                 reinterpret_cast<void**>(&factory)),
              S_OK);
    void* object = nullptr;
    // createNothing answers E_NOINTERFACE, so only the counter shows that the call arrived.
    factory->CreateInstance(nullptr, IID_IUnknown, &object);
    EXPECT_EQ(g_created, 1);
    factory->Release();
    const CLSID other = {0x33333333, 3, 3, {3, 3, 3, 3, 3, 3, 3, 3}};
    // An identifier missing from the table fails before any factory is made.
    EXPECT_EQ(comserver::getComponentClassObject(kClasses, other, IID_IClassFactory, &object),
              CLASS_E_CLASSNOTAVAILABLE);
}

TEST(ComponentServer, RegistersClassesAndProgIdsAndRemovesThem) {
    ASSERT_EQ(comserver::registerComponents(kClasses, "/opt/lib/Sample.so"), S_OK);
    // guidToString prints the fields as hex groups. Data2 of 1 becomes 0001, and Data4's eight
    // bytes of 1 become 0101-010101010101.
    const std::string first = "CLSID\\{11111111-0001-0001-0101-010101010101}";
    EXPECT_EQ(reg::getString(HKEY_CLASSES_ROOT, first, ""), "First Class");
    EXPECT_EQ(reg::getString(HKEY_CLASSES_ROOT, first + "\\InprocServer32", ""),
              "/opt/lib/Sample.so");
    EXPECT_EQ(reg::getString(HKEY_CLASSES_ROOT, first + "\\InprocServer32", "ThreadingModel"),
              "Apartment");
    EXPECT_EQ(reg::getString(HKEY_CLASSES_ROOT, "Sample.First\\CLSID", ""),
              "{11111111-0001-0001-0101-010101010101}");
    CLSID found{};
    EXPECT_EQ(CLSIDFromProgID(u"Sample.First", &found), S_OK);
    EXPECT_TRUE(found == kFirst);

    ASSERT_EQ(comserver::unregisterComponents(kClasses), S_OK);
    EXPECT_FALSE(reg::keyExists(HKEY_CLASSES_ROOT, first));
    EXPECT_FALSE(reg::keyExists(HKEY_CLASSES_ROOT, "Sample.First"));
    // Only each class's own keys are deleted; the shared CLSID parent key stays.
    EXPECT_TRUE(reg::keyExists(HKEY_CLASSES_ROOT, "CLSID"));
}

}  // namespace
