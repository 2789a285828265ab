// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/e2e/PluginTest.h"

namespace {

constexpr GUID ForeignIid = {0x6A1B2C3D, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};

// Stands in for a returned object pointer, so a test sees that null was stored.
IKpPlugin* const NotTouched = reinterpret_cast<IKpPlugin*>(static_cast<uintptr_t>(0xBAD0));

// A host that only counts what it is asked.
class CountingHost final : public IKpUnknown {
public:
    // Every method counts itself, so calls stays 0 only if the plug-in never touched this host.
    HRESULT __stdcall QueryInterface(REFIID, void** object) override {
        ++calls;
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG __stdcall AddRef() override {
        // The returned counts are constants: the object lives on the test's stack and is not
        // destroyed by Release.
        ++calls;
        return 2;
    }
    ULONG __stdcall Release() override {
        ++calls;
        return 1;
    }

    int calls = 0;
};

class EntryPoints : public PluginTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(LoadPlugin()); }

    HRESULT Create(REFIID iid, IKpPlugin** object, IKpUnknown* hostUnknown) {
        return loader.CreateInstance(iid, object, hostUnknown);
    }
};

class EntryPointsForEveryIid : public EntryPoints, public ::testing::WithParamInterface<GUID> {};
class EntryPointsForPluginIids : public EntryPoints, public ::testing::WithParamInterface<GUID> {};

}  // namespace

// The null host takes precedence over the interface id: even the foreign id gives E_UNEXPECTED
// here, not E_NOINTERFACE.
TEST_P(EntryPointsForEveryIid, NullHostGivesUnexpectedAndNoObject) {
    IKpPlugin* object = NotTouched;
    EXPECT_EQ(Create(GetParam(), &object, nullptr), E_UNEXPECTED);
    EXPECT_EQ(object, nullptr);
}

INSTANTIATE_TEST_SUITE_P(PluginHostAndForeignIids, EntryPointsForEveryIid,
                         ::testing::Values(IID_IKpUnknown, IID_IKpPlugin, IID_IKpHostApi, ForeignIid));

TEST_F(EntryPoints, ForeignIidGivesNoInterfaceAndAsksTheHostNothing) {
    CountingHost counting;
    IKpPlugin* object = NotTouched;
    EXPECT_EQ(Create(ForeignIid, &object, &counting), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    // The interface id must be judged before the host is queried, or this count would not be 0.
    EXPECT_EQ(counting.calls, 0);
}

TEST_F(EntryPoints, HostRefusingHostApiGivesFailAndNoObject) {
    host.RefuseHostApi(true);
    IKpPlugin* object = NotTouched;
    EXPECT_EQ(Create(IID_IKpPlugin, &object, &host), E_FAIL);
    EXPECT_EQ(object, nullptr);
    // A refused creation must leave nothing behind, neither a reference on the host nor a
    // half-built plug-in object.
    EXPECT_EQ(host.OutsideReferences(), 0u);
    EXPECT_EQ(host.LiveObjects(), 0);
}

TEST_P(EntryPointsForPluginIids, PluginIidGivesObjectHoldingOneHostApiReference) {
    IKpPlugin* object = NotTouched;
    ASSERT_EQ(Create(GetParam(), &object, &host), S_OK);
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object, NotTouched);
    EXPECT_EQ(object->GetMenuItemCount(), 9u);
    EXPECT_EQ(host.OutsideReferences(), 1u);
    // Zero means that the caller held the only reference to the object.
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(loader.ReleaseLibrary(&host), S_OK);
    EXPECT_EQ(host.OutsideReferences(), 0u);
}

INSTANTIATE_TEST_SUITE_P(BothPluginIids, EntryPointsForPluginIids, ::testing::Values(IID_IKpUnknown, IID_IKpPlugin));

TEST_F(EntryPoints, InitializeLibraryReturnsZeroWithOrWithoutHost) {
    EXPECT_EQ(loader.InitializeLibrary(&host), S_OK);
    EXPECT_EQ(loader.InitializeLibrary(nullptr), S_OK);
    EXPECT_EQ(host.OutsideReferences(), 0u);
}

TEST_F(EntryPoints, ReleaseLibraryGivesTheHostApiBackOnce) {
    IKpPlugin* object = nullptr;
    ASSERT_EQ(Create(IID_IKpPlugin, &object, &host), S_OK);
    object->Release();
    // The null argument shows that the library gives back the reference it kept from
    // CreateInstance, not one obtained from this parameter.
    EXPECT_EQ(loader.ReleaseLibrary(nullptr), S_OK);
    EXPECT_EQ(host.OutsideReferences(), 0u);
    // The second call finds nothing left to give back and must not release the host again.
    EXPECT_EQ(loader.ReleaseLibrary(nullptr), S_OK);
    EXPECT_EQ(host.OutsideReferences(), 0u);
}
