// Event sinks connect to an object's connection point and each gets its own copy of the
// event's arguments.
#include <gtest/gtest.h>

#include <vector>

#include "comlite-server/connection_point.hpp"

namespace {

constexpr IID kEvents = {
    0xCBE18C26, 0xCC39, 0x428E, {0x87, 0xD8, 0x03, 0xFE, 0x8B, 0x48, 0x09, 0xF0}};

// Counts references for the object that owns the point.
struct Owner final : IConnectionPointContainer {
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++references; }
    // Release never deletes, because Owner lives on the stack. The test checks that the count
    // returns to its starting 1.
    ULONG Release() override { return --references; }
    HRESULT EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    HRESULT FindConnectionPoint(REFIID, IConnectionPoint**) override { return E_NOTIMPL; }
    ULONG references = 1;
};

// A sink that records each event and scribbles over the array it was given.
struct Sink final : IDispatch {
    // answers decides whether QueryInterface grants kEvents. A sink without it answers only
    // IUnknown, so Advise's fallback query for IDispatch fails as well.
    explicit Sink(bool answers) : answersEvents(answers) {}
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || (answersEvents && riid == kEvents)) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                   UINT*) override {
        events.push_back(id);
        if (params->cArgs == 0) {
            return S_OK;
        }
        // Reads the first double of the array in the first argument, then overwrites it. A later
        // sink therefore sees 4.5 only if it got its own copy.
        SAFEARRAY* points = params->rgvarg[0].parray;
        double* data = nullptr;
        SafeArrayAccessData(points, reinterpret_cast<void**>(&data));
        seen.push_back(data[0]);
        data[0] = -1.0;
        SafeArrayUnaccessData(points);
        return S_OK;
    }
    bool answersEvents;
    ULONG references = 1;
    std::vector<DISPID> events;
    std::vector<double> seen;
};

TEST(ConnectionPoint, SinksConnectFireInOrderAndDisconnect) {
    Owner owner;
    Sink first(true);
    Sink second(true);
    Sink stranger(false);
    {
        // The point lives in an inner scope, so its destructor has run before the final reference
        // checks.
        comserver::ConnectionPoint point(&owner, &owner, kEvents);
        DWORD cookie1 = 0;
        DWORD cookie2 = 0;
        DWORD cookie3 = 0;
        ASSERT_EQ(point.Advise(&first, &cookie1), S_OK);
        ASSERT_EQ(point.Advise(&second, &cookie2), S_OK);
        EXPECT_NE(cookie1, cookie2);
        EXPECT_EQ(point.Advise(&stranger, &cookie3), CONNECT_E_CANNOTCONNECT);
        // 2 is the starting reference plus the one Advise's QueryInterface took.
        EXPECT_EQ(first.references, 2u);

        // A zero-based vector of two doubles, of which only element 0 is set.
        SAFEARRAY* points = SafeArrayCreateVector(VT_R8, 0, 2);
        double* data = nullptr;
        SafeArrayAccessData(points, reinterpret_cast<void**>(&data));
        data[0] = 4.5;
        SafeArrayUnaccessData(points);
        VARIANT arg;
        VariantInit(&arg);
        arg.vt = VT_ARRAY | VT_R8;
        arg.parray = points;
        point.fire(7, {&arg, 1});
        EXPECT_EQ(first.seen, std::vector<double>{4.5});
        EXPECT_EQ(second.seen, std::vector<double>{4.5});  // not the first sink's scribble
        // Clearing the caller's VARIANT destroys the array; fire cleared its own copies after each
        // sink's call.
        VariantClear(&arg);

        EXPECT_EQ(point.Unadvise(cookie1), S_OK);
        EXPECT_EQ(point.Unadvise(cookie1), CONNECT_E_NOCONNECTION);
        // Back to 1: Unadvise released the reference Advise took.
        EXPECT_EQ(first.references, 1u);
        // Only the second sink is still connected, so event 8 reaches it alone. With cArgs 0, its
        // Invoke records the id and returns.
        point.fire(8, {});
        EXPECT_EQ(first.events, std::vector<DISPID>{7});
        EXPECT_EQ(second.events, (std::vector<DISPID>{7, 8}));

        IConnectionPointContainer* container = nullptr;
        ASSERT_EQ(point.GetConnectionPointContainer(&container), S_OK);
        EXPECT_EQ(container, &owner);
        // GetConnectionPointContainer added a reference to the owner; releasing it here brings the
        // count back to 1.
        container->Release();
    }
    EXPECT_EQ(owner.references, 1u);
    EXPECT_EQ(second.references, 1u);  // the point let go of its sinks
}

}  // namespace
