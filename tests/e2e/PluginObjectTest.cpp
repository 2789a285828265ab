// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstring>

#include "tests/e2e/PluginTest.h"

namespace {

constexpr GUID ForeignIid = {0x0BADF00D, 0x2222, 0x4333, {0x84, 0x44, 0x55, 0x55, 0x66, 0x66, 0x77, 0x77}};

// A non-null marker that is never dereferenced. It tells a call that stored null from one that
// left the output alone.
void* const NotTouched = reinterpret_cast<void*>(static_cast<uintptr_t>(0xBAD0));

class PluginObject : public PluginTest {
protected:
    // A fatal assertion only leaves the function it is in, so the wrapper passes a failed start on
    // to the test.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartPlugin()); }
    IKpPlugin& Plugin() { return *loader.Plugin(); }
};

class LoadedLibrary : public PluginTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(LoadPlugin()); }
};

class PluginObjectQueried : public PluginObject, public ::testing::WithParamInterface<GUID> {};

}  // namespace

// The object is the test's own, and the last Release gives up its only reference: 1, 2, 1, 0.
TEST_F(LoadedLibrary, NewObjectCountsFromOneAndReleasesToZero) {
    IKpPlugin* object = nullptr;
    ASSERT_EQ(loader.CreateInstance(IID_IKpPlugin, &object, &host), S_OK);
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(object->Release(), 0u);
}

TEST_P(PluginObjectQueried, QueryInterfaceForPluginIidGivesItselfWithOneMoreReference) {
    void* found = NotTouched;
    ASSERT_EQ(Plugin().QueryInterface(GetParam(), &found), S_OK);
    EXPECT_EQ(found, static_cast<void*>(&Plugin()));
    // The loader holds one reference, so a result of 1 proves that the query added exactly one.
    EXPECT_EQ(Plugin().Release(), 1u);
}

INSTANTIATE_TEST_SUITE_P(BothPluginIids, PluginObjectQueried, ::testing::Values(IID_IKpUnknown, IID_IKpPlugin));

TEST_F(PluginObject, QueryInterfaceForForeignIidGivesNoInterfaceAndNull) {
    for (const GUID& iid : {ForeignIid, IID_IKpHostApi, IID_IKpConfigStore}) {
        void* found = NotTouched;
        EXPECT_EQ(Plugin().QueryInterface(iid, &found), E_NOINTERFACE);
        EXPECT_EQ(found, nullptr);
    }
    // AddRef can return 2 only if the three refused queries left the count at 1.
    EXPECT_EQ(Plugin().AddRef(), 2u);
    EXPECT_EQ(Plugin().Release(), 1u);
}

// A null value in the table means that the property is unknown. Letter case and a trailing space
// both count, and a null name must be answered with null too.
TEST_F(PluginObject, OnlyTheExactPropertyNameGivesTheCommandLinePrefix) {
    struct Case {
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {"CommandLineArgPrefix", "quillvane."}, {"commandlineargprefix", nullptr},
        {"COMMANDLINEARGPREFIX", nullptr},      {"CommandLineArgPrefix ", nullptr},
        {"Other", nullptr},                     {"", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        const char* value = Plugin().GetProperty(c.name);
        if (c.value) {
            ASSERT_NE(value, nullptr);
            EXPECT_STREQ(value, c.value);
        } else {
            EXPECT_EQ(value, nullptr);
        }
    }
}

TEST_F(PluginObject, SetPropertyRefusesEveryPropertyAndChangesNothing) {
    const char* const names[] = {"CommandLineArgPrefix", "Other", "", nullptr};
    for (const char* name : names) {
        EXPECT_EQ(Plugin().SetProperty(name, "other."), E_FAIL);
        EXPECT_EQ(Plugin().SetProperty(name, nullptr), E_FAIL);
    }
    // Reads the property again, since a call could return E_FAIL and still have changed the value.
    EXPECT_STREQ(Plugin().GetProperty("CommandLineArgPrefix"), "quillvane.");
}
