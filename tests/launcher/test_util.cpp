/*
 * Checks how the launcher's helpers derive addresses, folders and network answers from the
 * device's current settings, and how they read URL and version lists. The fixture fills the
 * process-wide device record with recognisable values, a test picks a platform or reachability,
 * and the helpers then read that record. The platform must therefore be set before each call that
 * depends on it.
 */
#include <gtest/gtest.h>

#include "launcher/app_const.h"
#include "launcher/util.h"
#include "platform/system/device.h"

namespace hm {
namespace {

// The device record outlives a single test, so it is reset both before and after; otherwise a
// platform set here would leak into later tests.
struct UtilTest : ::testing::Test {
    UtilTest() {
        resetDevice();
        device().installLocation = "/Apps/Hollowmere.APK";
        device().contentFolder = "/bundle/Data/Raw";
        device().persistentFolder = "/data/files";
        device().workingDirectory = "C:\\work\\Hollowmere";
    }
    ~UtilTest() override { resetDevice(); }
    void on(PlatformKind k) { device().platform = k; }
};

TEST_F(UtilTest, ResourceBaseUrlFromTheUrlList) {
    // Both 200 lines match and the later one wins. Android takes its second field, iPhone its
    // third.
    const std::vector<std::string> lines = {"100|/a/|/b/", "200|/c/|/d/", "", "200|/e/|/f/\r"};
    const std::string base = AppConst::WebUrl + "Hollowmere";
    on(PlatformKind::Android);
    EXPECT_EQ(Util::AppResDataPath(lines), base + "/e/");
    on(PlatformKind::IPhone);
    EXPECT_EQ(Util::AppResDataPath(lines), base + "/f/\r");  // nothing is trimmed
    for (auto k : {PlatformKind::WindowsEditor, PlatformKind::WindowsPlayer, PlatformKind::Other}) {
        on(k);
        EXPECT_EQ(Util::AppResDataPath(lines), "");
    }
    on(PlatformKind::Android);
    // The first field must match exactly, so a leading space hides the line and the result is
    // empty.
    EXPECT_EQ(Util::AppResDataPath({"100|/a/|/b/", " 200|/c/|/d/"}), "");
    EXPECT_EQ(Util::AppResDataPath({}), "");
    EXPECT_THROW(Util::AppResDataPath({"200"}), std::out_of_range);
    on(PlatformKind::IPhone);
    // A matching line that lacks the platform's field throws instead of giving an empty address:
    // two fields are enough for Android, but iPhone needs three.
    EXPECT_THROW(Util::AppResDataPath({"200|/c/"}), std::out_of_range);
}

TEST_F(UtilTest, AppVersionKeepsTheLastEntry) {
    EXPECT_EQ(Util::AppVersion({"", "v2.0.1"}), (std::array<int, 3>{2, 0, 1}));
    EXPECT_EQ(Util::AppVersion({}), (std::array<int, 3>{0, 0, 0}));
    // The last entry replaces earlier ones, and the parts stay separate numbers, so 10 is not
    // spread over digits. A trailing space does no harm.
    EXPECT_EQ(Util::AppVersion({"v1.2.3", "v1.10.0 "}), (std::array<int, 3>{1, 10, 0}));
    EXPECT_THROW(Util::AppVersion({"v1.2"}), std::invalid_argument);
    EXPECT_THROW(Util::AppVersion({"v1.x.3"}), std::invalid_argument);
}

TEST_F(UtilTest, FoldersPerPlatform) {
    struct Case {
        PlatformKind kind;
        const char *data, *dll, *content, *streaming, *relative;
    } cases[] = {
        {PlatformKind::Android, "/data/files/hollowmere/", "/data/files/hollowmere/",
         "jar:file:///Apps/Hollowmere.APK!/assets/", "/bundle/Data/Raw", "file:////data/files/hollowmere/"},
        {PlatformKind::IPhone, "/data/files/hollowmere/", "/data/files/hollowmere/", "file:///bundle/Data/Raw/",
         "/bundle/Data/Raw", "file:////data/files/hollowmere/"},
        {PlatformKind::WindowsEditor, "/Apps/Hollowmere.APK/AssetsBundle/", "/Apps/Hollowmere.APK/StreamingAssets/",
         "/Apps/Hollowmere.APK/StreamingAssets/", "file://C:/work/Hollowmere",
         "file://C:/work/Hollowmere/Assets/StreamingAssets/"},
        {PlatformKind::WindowsPlayer, "c:/hollowmere/", "c:/hollowmere/", "/Apps/Hollowmere.APK/StreamingAssets/",
         "file:///bundle/Data/Raw", "file:///bundle/Data/Raw/"},
        {PlatformKind::Other, "c:/hollowmere/", "c:/hollowmere/", "/Apps/Hollowmere.APK/StreamingAssets/",
         "file:///bundle/Data/Raw", "file:///bundle/Data/Raw/"},
    };
    for (auto& c : cases) {
        on(c.kind);
        SCOPED_TRACE(std::string(platformKindName(c.kind)));
        EXPECT_EQ(Util::DataPath(), c.data);
        EXPECT_EQ(Util::DllDataPath(), c.dll);
        EXPECT_EQ(Util::AppContentPath(), c.content);
        EXPECT_EQ(Util::GetStreamingAssetsPath(), c.streaming);
        EXPECT_EQ(Util::GetRelativePath(), c.relative);
    }
    // The whole install location is lower-cased here, while the paths in the table keep its
    // capitals.
    EXPECT_EQ(Util::AppDataPath(), "/apps/hollowmere.apk");
    for (int t : {-1, 0, 7}) EXPECT_EQ(Util::AppBuildResPath(t), "");
}

TEST_F(UtilTest, NetworkQuestions) {
    struct Case {
        Reachability r;
        bool available, wifi;
    } cases[] = {{Reachability::NotReachable, false, false},
                 {Reachability::ViaCarrierDataNetwork, true, false},
                 {Reachability::ViaLocalAreaNetwork, true, true}};
    for (auto& c : cases) {
        device().reachability = c.r;
        EXPECT_EQ(Util::NetAvailable(), c.available);
        EXPECT_EQ(Util::IsWifi(), c.wifi);
    }
}

TEST_F(UtilTest, Md5FileErrorsCarryTheirPrefix) {
    // A plain try block is used because the message matters, not just the throw. FAIL() returns
    // from the test, so the handler runs only for the helper's own exception.
    try {
        Util::md5file("/no/such/file");
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("md5file() fail, error:", 0), 0u) << e.what();
    }
    // Only the length of the 32 hex digits is checked, so the file's content may change freely.
    EXPECT_EQ(Util::md5file(HM_SOURCE_DIR "/assets/GMId.txt").size(), 32u);
}

}  // namespace
}  // namespace hm
