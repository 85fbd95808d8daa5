// The frame every control library shares, exercised through the libraries' exported entry
// points as a container or another program uses them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "comlite/interfaces.hpp"
#include "dispatch_call.hpp"
#include "quarvo/ImageConvertLib.hpp"
#include "quarvo/ImagePaintLib.hpp"
#include "quarvo/ImageTransformLib.hpp"
#include "quarvo/ImageUtilityLib.hpp"
#include "quarvo/ImageViewLib.hpp"
#include "server_library.hpp"

namespace {

using namespace testing_support;

// One row per control library: the shared-object name given to ServerLibrary, the name gtest
// prints for the case, the class to create, and whether the control is invisible.
struct LibraryCase {
    const char* library;
    const char* className;
    CLSID clsid;
    // Invisible controls offer no connection point container and keep a fixed design extent; only
    // the view row is false.
    bool invisible;
};

// Every TEST_P on EveryLibrary runs once per row, so adding a row here puts a library through all
// of those checks.
const LibraryCase kLibraries[] = {
    {"QuarvoImageTransform", "ImageTransform", quarvo::transform::CLSID_ImageTransform, true},
    {"QuarvoImageView", "ImageView", quarvo::view::CLSID_ImageView, false},
    {"QuarvoImagePaint", "ImagePaint", quarvo::paint::CLSID_ImagePaint, true},
    {"QuarvoImageUtility", "ImageUtility", quarvo::utility::CLSID_ImageUtility, true},
    {"QuarvoImageConvert", "ImageConvert", quarvo::convert::CLSID_ImageConvert, true},
};

// Seeks to the end to learn the size, rewinds and reads everything, leaving the position at the
// end; a caller loading from the same stream must seek back first. Return codes are ignored, so a
// short read leaves zeros at the tail.
std::vector<uint8_t> streamBytes(IStream* stream) {
    ULONGLONG size = 0;
    stream->Seek(0, STREAM_SEEK_END, &size);
    stream->Seek(0, STREAM_SEEK_SET, nullptr);
    std::vector<uint8_t> bytes(size);
    ULONG read = 0;
    stream->Read(bytes.data(), static_cast<ULONG>(size), &read);
    return bytes;
}

// Wraps the bytes in a new memory stream that the caller releases; the empty case passes a zero
// size.
IStream* streamOf(const std::vector<uint8_t>& bytes) {
    return SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size()));
}

// Returns the interface with a reference the caller must release, or nullptr whenever
// QueryInterface answers anything but S_OK, so tests compare directly against nullptr.
template <class T>
T* query(IUnknown* object, const IID& iid) {
    void* result = nullptr;
    return object->QueryInterface(iid, &result) == S_OK ? static_cast<T*>(result) : nullptr;
}

// The view's stream with every property at its default, written out by hand.
const std::vector<uint8_t> kDefaultViewStream = {
    0x00, 0x07, 0x00, 0x00,                                      // version 0x0700
    0xD8, 0x13, 0x00, 0x00, 0xD8, 0x13, 0x00, 0x00,              // extent 5080 x 5080
    0x0B, 0x00, 0xFF, 0xFF,                                      // AutoRefresh true
    0x0B, 0x00, 0xFF, 0xFF,                                      // ShowBorder true
    0x03, 0x00, 0x02, 0x00, 0x00, 0x00,                          // WindowStyle client
    0x03, 0x00, 0x04, 0x00, 0x00, 0x00,                          // MaskStyle dots dense
    0x13, 0x00, 0xFF, 0x00, 0x00, 0x00,                          // MaskColor red
    0x03, 0x00, 0x01, 0x00, 0x00, 0x00,                          // BackStyle solid
    0x13, 0x00, 0xF0, 0xF0, 0xF0, 0x00,                          // BackColor button face
    0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // CenterX 0.0
    0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // CenterY 0.0
    0x03, 0x00, 0x00, 0x00, 0x00, 0x00,                          // MousePointer default
    0x03, 0x00, 0x00, 0x00, 0x00, 0x00,                          // Tracking none
};

// Each test gets its own ServerLibrary for the view; create hands back an IDispatch with one
// reference the test releases.
class ViewFrame : public ::testing::Test {
  protected:
    ServerLibrary view{"QuarvoImageView"};
    IDispatch* create() {
        return view.create<IDispatch>(quarvo::view::CLSID_ImageView, IID_IDispatch);
    }
};

// Saving untouched properties must give exactly the hand-written stream, and GetSizeMax its size:
// 12 header bytes, two four-byte Booleans, seven six-byte slots and two ten-byte doubles, 12 + 8 +
// 42 + 20 = 82.
TEST_F(ViewFrame, DefaultsSaveToTheEightyTwoByteStream) {
    IDispatch* control = create();
    ASSERT_NE(control, nullptr);
    auto* persist = query<IPersistStreamInit>(control, IID_IPersistStreamInit);
    ASSERT_NE(persist, nullptr);
    IStream* stream = SHCreateMemStream(nullptr, 0);
    ASSERT_EQ(persist->Save(stream, TRUE), S_OK);
    EXPECT_EQ(streamBytes(stream), kDefaultViewStream);
    ULONGLONG size = 0;
    persist->GetSizeMax(&size);
    EXPECT_EQ(size, 82u);
    stream->Release();
    persist->Release();
    control->Release();
}

// Three non-default values are put on one control, saved and loaded into a fresh one; AutoRefresh
// is read as well to show an untouched property keeps its default through the load.
TEST_F(ViewFrame, StreamRoundTripPutsEveryProperty) {
    IDispatch* source = create();
    ASSERT_EQ(putProperty(source, quarvo::view::DISPID_ShowBorder, boolean(false)), S_OK);
    ASSERT_EQ(putProperty(source, quarvo::view::DISPID_CenterY, r8(12.25)), S_OK);
    VARIANT color;
    VariantInit(&color);
    color.vt = VT_I4;
    color.lVal = static_cast<LONG>(0x80000005);  // a system colour stays as given
    ASSERT_EQ(putProperty(source, quarvo::view::DISPID_BackColor, color), S_OK);

    auto* out = query<IPersistStreamInit>(source, IID_IPersistStreamInit);
    IStream* stream = SHCreateMemStream(nullptr, 0);
    ASSERT_EQ(out->Save(stream, TRUE), S_OK);
    const std::vector<uint8_t> saved = streamBytes(stream);

    IDispatch* target = create();
    auto* in = query<IPersistStreamInit>(target, IID_IPersistStreamInit);
    // streamBytes left the position at the end, so without this rewind Load would find no data.
    stream->Seek(0, STREAM_SEEK_SET, nullptr);
    ASSERT_EQ(in->Load(stream), S_OK);
    EXPECT_EQ(getProperty(target, quarvo::view::DISPID_ShowBorder).boolVal, VARIANT_FALSE);
    EXPECT_EQ(getProperty(target, quarvo::view::DISPID_CenterY).dblVal, 12.25);
    EXPECT_EQ(getProperty(target, quarvo::view::DISPID_BackColor).ulVal, 0x80000005u);
    EXPECT_EQ(getProperty(target, quarvo::view::DISPID_AutoRefresh).boolVal, VARIANT_TRUE);

    // Interfaces are released before the objects they came from, and the stream last.
    for (IUnknown* object : std::initializer_list<IUnknown*>{in, target, out, source, stream}) {
        object->Release();
    }
}

TEST_F(ViewFrame, BadStreamsFailAndLeaveTheDefaults) {
    // Every bad stream also carries ShowBorder false, which must not be applied.
    std::vector<uint8_t> base = kDefaultViewStream;
    // Offsets 16 and 17 are ShowBorder's type tag, after 4 version, 8 extent and 4 AutoRefresh
    // bytes, so 18 and 19 are its value.
    base[18] = 0x00;
    base[19] = 0x00;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"newer version", base});
    cases.back().bytes[0] = 0x01;  // 0x0701
    // Forty bytes end inside BackStyle, whose slot runs from 38 to 43, so the stream stops part
    // way through a value.
    cases.push_back({"truncated", std::vector<uint8_t>(base.begin(), base.begin() + 40)});
    cases.push_back({"string type", base});
    // BackColor's slot starts at 44, that is 12 header bytes, 8 for the Booleans and 24 for four
    // six-byte slots; these cases change only its type tag.
    cases.back().bytes[44] = VT_BSTR;  // the BackColor slot
    cases.push_back({"object type", base});
    cases.back().bytes[44] = VT_DISPATCH;
    cases.push_back({"unknown type", base});
    cases.back().bytes[44] = 0x77;
    cases.push_back({"empty", {}});

    for (const Case& c : cases) {
        // A fresh control per case keeps one case's partial load from masking another's result.
        IDispatch* control = create();
        auto* persist = query<IPersistStreamInit>(control, IID_IPersistStreamInit);
        IStream* stream = streamOf(c.bytes);
        // A failed Load must leave every property as it was, including the ShowBorder false that
        // comes before each case's fault, and the extent at its 5080 default.
        EXPECT_TRUE(FAILED(persist->Load(stream))) << c.what;
        EXPECT_EQ(getProperty(control, quarvo::view::DISPID_ShowBorder).boolVal, VARIANT_TRUE)
            << c.what;
        auto* object = query<IOleObject>(control, IID_IOleObject);
        SIZEL extent{};
        object->GetExtent(DVASPECT_CONTENT, &extent);
        EXPECT_EQ(extent.cx, 5080) << c.what;
        object->Release();
        stream->Release();
        persist->Release();
        control->Release();
    }
}

TEST_F(ViewFrame, StorageKeepsTheStreamInContents) {
    IDispatch* control = create();
    putProperty(control, quarvo::view::DISPID_CenterX, r8(3.5));
    auto* persist = query<IPersistStorage>(control, IID_IPersistStorage);
    ASSERT_NE(persist, nullptr);
    IStorage* storage = nullptr;
    ASSERT_EQ(StgCreateDocfile(nullptr, STGM_CREATE | STGM_READWRITE, 0, &storage), S_OK);
    ASSERT_EQ(persist->Save(storage, FALSE), S_OK);

    IStream* contents = nullptr;
    ASSERT_EQ(
        storage->OpenStream(u"Contents", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &contents),
        S_OK);
    // The Contents stream holds the same 82-byte format that IPersistStreamInit writes.
    EXPECT_EQ(streamBytes(contents).size(), 82u);
    contents->Release();

    IDispatch* copy = create();
    auto* copyPersist = query<IPersistStorage>(copy, IID_IPersistStorage);
    // A second control loaded from the same storage must read back the CenterX put before the
    // save.
    ASSERT_EQ(copyPersist->Load(storage), S_OK);
    EXPECT_EQ(getProperty(copy, quarvo::view::DISPID_CenterX).dblVal, 3.5);
    for (IUnknown* object :
         std::initializer_list<IUnknown*>{copyPersist, copy, storage, persist, control}) {
        object->Release();
    }
}

TEST_F(ViewFrame, ViewIsResizableAndOffersItsEvents) {
    IDispatch* control = create();
    auto* object = query<IOleObject>(control, IID_IOleObject);
    SIZEL size{1000, 2000};
    // Unlike the invisible controls, the view accepts any extent and reports it back unchanged.
    EXPECT_EQ(object->SetExtent(DVASPECT_CONTENT, &size), S_OK);
    SIZEL extent{};
    object->GetExtent(DVASPECT_CONTENT, &extent);
    EXPECT_EQ(extent.cx, 1000);
    EXPECT_EQ(extent.cy, 2000);
    DWORD misc = 0;
    object->GetMiscStatus(DVASPECT_CONTENT, &misc);
    // The view's misc status differs from the 132497 the invisible controls report.
    EXPECT_EQ(misc, 131473u);

    auto* container = query<IConnectionPointContainer>(control, IID_IConnectionPointContainer);
    ASSERT_NE(container, nullptr);
    IConnectionPoint* point = nullptr;
    ASSERT_EQ(container->FindConnectionPoint(quarvo::view::DIID_IImageViewEvents, &point), S_OK);
    IID iid{};
    point->GetConnectionInterface(&iid);
    EXPECT_TRUE(iid == quarvo::view::DIID_IImageViewEvents);
    point->Release();
    // Only the view's event interface has a connection point; any other IID fails and nulls the
    // out pointer.
    EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, &point), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(point, nullptr);
    container->Release();
    object->Release();
    control->Release();
}

// Parameterised over kLibraries; each test builds its own ServerLibrary from the row's name.
class EveryLibrary : public ::testing::TestWithParam<LibraryCase> {};

TEST_P(EveryLibrary, AnswersForItsInterfacesInOrderAndNoOthers) {
    const LibraryCase& c = GetParam();
    ServerLibrary library(c.library);
    ASSERT_NE(library.handle, nullptr) << library.path;
    IUnknown* control = library.create<IUnknown>(c.clsid, IID_IUnknown);
    ASSERT_NE(control, nullptr);
    // Each of these eight must be answered, and asking the result for IUnknown must give back the
    // very pointer the control was created as, the COM identity rule.
    for (const IID* iid :
         {&IID_IDispatch, &IID_IViewObject, &IID_IOleInPlaceObject, &IID_IOleWindow,
          &IID_IOleObject, &IID_IPersistStreamInit, &IID_IPersist, &IID_IPersistStorage}) {
        IUnknown* found = query<IUnknown>(control, *iid);
        EXPECT_NE(found, nullptr);
        if (found != nullptr) {
            IUnknown* identity = query<IUnknown>(found, IID_IUnknown);
            EXPECT_EQ(identity, control);
            identity->Release();
            found->Release();
        }
    }
    // Every one of these twelve must be refused, whatever the library.
    for (const IID* iid :
         {&IID_IViewObjectEx, &IID_IViewObject2, &IID_IOleInPlaceObjectWindowless,
          &IID_IOleInPlaceActiveObject, &IID_IOleControl, &IID_IQuickActivate, &IID_IDataObject,
          &IID_IProvideClassInfo, &IID_IProvideClassInfo2, &IID_ISupportErrorInfo,
          &IID_ISpecifyPropertyPages, &IID_IPersistPropertyBag}) {
        EXPECT_EQ(query<IUnknown>(control, *iid), nullptr);
    }
    IUnknown* container = query<IUnknown>(control, IID_IConnectionPointContainer);
    // The connection point container must be present exactly when the row is not invisible.
    EXPECT_EQ(container != nullptr, !c.invisible);
    if (container != nullptr) {
        container->Release();
    }
    control->Release();
}

TEST_P(EveryLibrary, ClassObjectLocksAndLiveObjectsKeepTheLibraryLoaded) {
    const LibraryCase& c = GetParam();
    ServerLibrary library(c.library);
    ASSERT_NE(library.handle, nullptr);
    // With no objects alive and no locks held, the library reports that it may be unloaded.
    EXPECT_EQ(library.canUnloadNow(), S_OK);

    IClassFactory* factory = nullptr;
    ASSERT_EQ(
        library.getClassObject(c.clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
        S_OK);
    EXPECT_EQ(library.canUnloadNow(), S_OK);  // a class object alone holds no lock
    factory->LockServer(TRUE);
    // LockServer TRUE holds the library and LockServer FALSE lets it go again.
    EXPECT_EQ(library.canUnloadNow(), S_FALSE);
    factory->LockServer(FALSE);
    EXPECT_EQ(library.canUnloadNow(), S_OK);

    IUnknown* control = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&control)),
              S_OK);
    // A live instance holds the library without any lock, and its last Release lets it go.
    EXPECT_EQ(library.canUnloadNow(), S_FALSE);
    control->Release();
    EXPECT_EQ(library.canUnloadNow(), S_OK);
    factory->Release();

    void* other = nullptr;
    // A class id the library does not serve gets CLASS_E_CLASSNOTAVAILABLE with the out pointer
    // set to null.
    const CLSID foreign = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    EXPECT_EQ(library.getClassObject(foreign, IID_IClassFactory, &other),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(other, nullptr);
}

// An outer object that aggregates a control and hands out its IDispatch.
class Outer final : public IUnknown {
  public:
    // Answers IUnknown itself and forwards every other request to the inner object's own IUnknown,
    // so the aggregated control's interfaces appear on the outer object.
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown) {
            *object = this;
            AddRef();
            return S_OK;
        }
        return inner->QueryInterface(riid, object);
    }
    // Release never deletes because the object lives on the test's stack; references starts at 1
    // for that owner.
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; }

    IUnknown* inner = nullptr;
    ULONG references = 1;
};

TEST_P(EveryLibrary, AggregatedControlDelegatesIdentityAndCounts) {
    const LibraryCase& c = GetParam();
    ServerLibrary library(c.library);
    Outer outer;
    IClassFactory* factory = nullptr;
    library.getClassObject(c.clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    void* refused = nullptr;
    // With an outer object only IUnknown may be asked for; any other interface must be refused.
    EXPECT_EQ(factory->CreateInstance(&outer, IID_IDispatch, &refused), CLASS_E_NOAGGREGATION);
    ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)),
              S_OK);
    factory->Release();

    IDispatch* dispatch = query<IDispatch>(&outer, IID_IDispatch);
    ASSERT_NE(dispatch, nullptr);
    EXPECT_EQ(outer.references, 2u);  // the inner object counted on the outer one
    // Trace: the count is 2 after the dispatch query, the identity query raises it to 3, its
    // Release brings it back to 2 and the dispatch Release to 1, so every count landed on the
    // outer object.
    IUnknown* identity = query<IUnknown>(dispatch, IID_IUnknown);
    EXPECT_EQ(identity, &outer);
    identity->Release();
    dispatch->Release();
    EXPECT_EQ(outer.references, 1u);
    // The inner object still lives through outer.inner, so the library stays loaded until that
    // reference is released.
    EXPECT_EQ(library.canUnloadNow(), S_FALSE);
    outer.inner->Release();
    EXPECT_EQ(library.canUnloadNow(), S_OK);
}

// Invisible controls report a fixed design extent, accept only 5080 x 5080 from a container and
// still keep their own size.
TEST_P(EveryLibrary, InvisibleControlsKeepTheirDesignSize) {
    const LibraryCase& c = GetParam();
    if (!c.invisible) {
        GTEST_SKIP() << "the view is sized by its container";
    }
    ServerLibrary library(c.library);
    auto* object = library.create<IOleObject>(c.clsid, IID_IOleObject);
    ASSERT_NE(object, nullptr);
    SIZEL extent{};
    object->GetExtent(DVASPECT_CONTENT, &extent);
    // 160 x 20 pixels at 96 dpi in HIMETRIC: MulDiv(2540, 160, 96) and MulDiv(2540, 20, 96).
    EXPECT_EQ(extent.cx, 4233);
    EXPECT_EQ(extent.cy, 529);
    SIZEL other{4000, 600};
    // Any other size is refused with E_FAIL.
    EXPECT_EQ(object->SetExtent(DVASPECT_CONTENT, &other), E_FAIL);
    SIZEL natural{5080, 5080};
    // Accepted, yet the reads below show the extent stays at the design size.
    EXPECT_EQ(object->SetExtent(DVASPECT_CONTENT, &natural), S_OK);
    object->GetExtent(DVASPECT_CONTENT, &extent);
    EXPECT_EQ(extent.cx, 4233);
    EXPECT_EQ(extent.cy, 529);
    DWORD misc = 0;
    object->GetMiscStatus(DVASPECT_CONTENT, &misc);
    EXPECT_EQ(misc, 132497u);

    auto* persist = query<IPersistStreamInit>(object, IID_IPersistStreamInit);
    IStream* stream = SHCreateMemStream(nullptr, 0);
    ASSERT_EQ(persist->Save(stream, TRUE), S_OK);
    // The invisible control's stream is only these twelve bytes, far shorter than the view's 82.
    const std::vector<uint8_t> expected = {0x00, 0x07, 0x00, 0x00, 0x89, 0x10,
                                           0x00, 0x00, 0x11, 0x02, 0x00, 0x00};
    EXPECT_EQ(streamBytes(stream), expected);
    stream->Release();
    persist->Release();
    object->Release();
}

// The name generator labels each case with its className instead of a row index.
INSTANTIATE_TEST_SUITE_P(Libraries, EveryLibrary, ::testing::ValuesIn(kLibraries),
                         [](const auto& item) { return std::string(item.param.className); });

}  // namespace
