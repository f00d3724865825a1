/*
 * Loads shared libraries at run time through LibraryOnDemand, which takes a file name and a list
 * of function names ended by a null pointer. load() reports success and fills in a reason on
 * failure, while function() hands out one address and ends the process when the library cannot be
 * loaded. The system's math library and a file that is not installed cover both outcomes before
 * the client's zip and sound libraries are tried.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <string>

#include "platform/resources/vorbis_library.h"
#include "platform/resources/zip_library.h"
#include "platform/system/library_on_demand.h"

namespace hm {
namespace {

const char* const kMathNames[] = {"cbrt", "hypot", nullptr};
// The first name exists and the second does not, so the reason has to name the function that is
// missing.
const char* const kNoSuchFunction[] = {"cbrt", "hm_no_such_function", nullptr};
const char* const kNothing[] = {nullptr};

// A library and the reason its load gives ("" when it loads).
struct LoadCase {
    const char* what;
    const char* file;
    const char* const* names;
    // Only the start of the error is compared, because the system loader's own text follows the
    // last colon and can vary.
    std::string reason;
};

TEST(LibraryOnDemand, LoadsOnceAndNamesWhatIsMissing) {
    const LoadCase cases[] = {
        {"a library with every function", "libm.so.6", kMathNames, ""},
        {"a library that is not installed", "libhm-not-installed.so.9", kNothing, "cannot load libhm-not-installed.so.9: "},
        {"a library without one of the functions", "libm.so.6", kNoSuchFunction,
         "libm.so.6 has no function hm_no_such_function"},
    };
    for (const LoadCase& c : cases) {
        LibraryOnDemand library(c.file, c.names);
        for (int attempt = 0; attempt < 2; ++attempt) {  // the second call reports the first load's outcome
            std::string error;
            EXPECT_EQ(library.load(error), c.reason.empty()) << c.what;
            EXPECT_EQ(error.substr(0, c.reason.size()), c.reason) << c.what << ": " << error;
        }
    }
}

TEST(LibraryOnDemand, GivesTheLibrarysOwnDefinitions) {
    LibraryOnDemand library("libm.so.6", kMathNames);
    // No load() comes before this: function() loads the library itself. Nothing checks the cast,
    // so the type must match the C function's real signature.
    auto cbrtOf = reinterpret_cast<double (*)(double)>(library.function("cbrt"));
    auto hypotOf = reinterpret_cast<double (*)(double, double)>(library.function("hypot"));
    EXPECT_DOUBLE_EQ(cbrtOf(27.0), 3.0);
    EXPECT_DOUBLE_EQ(hypotOf(3.0, 4.0), 5.0);
}

TEST(LibraryOnDemandDeathTest, ACallIntoALibraryThatCannotBeHadEndsWithTheReason) {
    LibraryOnDemand library("libhm-not-installed.so.9", kNothing);
    // The call runs in a child process, so its end does not take the other tests with it.
    EXPECT_DEATH(library.function("anything"), "anything: cannot load libhm-not-installed.so.9");
}

// The client's own on-demand libraries: every forwarded function is found in the installed ones.
TEST(LibraryOnDemand, TheZipAndSoundLibrariesLoadWithEveryForwardedFunction) {
    for (LibraryOnDemand* library : {&zipLibrary(), &vorbisLibrary()}) {
        std::string error;
        EXPECT_TRUE(library->load(error)) << error;
    }
}

}  // namespace
}  // namespace hm
