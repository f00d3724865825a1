/*
 * Follows an update tree the way a phone does and turns each departure into a finding. A Checker
 * fetches the URL list, groups the platforms by resource base, and for each base goes through the
 * build mark, the notice, the version list with the file lists it names, and the pack list;
 * checkTreeIndex then judges the signed index. An unreadable URL list ends the whole check, and an
 * unreadable build mark or notice ends the work on that base. Findings and download summaries
 * gather in one report, and facts about resource files are cached across all lists.
 */
#include "tools/server/check.h"

#include <cmath>
#include <climits>
#include <map>

#include "formats/file_list.h"
#include "formats/notice_switch.h"
#include "formats/signed_list.h"
#include "formats/text_lines.h"
#include "formats/version_list.h"
#include "formats/version_text.h"
#include "platform/system/numbers.h"
#include "platform/system/signature.h"
#include "tools/server/check_index.h"
#include "tools/server/resource_base.h"
#include "tools/server/tree_index_writer.h"
#include "tools/server/tree_source.h"

namespace hm {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr double kMegabyte = 1024.0 * 1024.0;

// Not "quoted": with <iomanip> in sight, argument lookup would pick std::quoted for a string.
std::string inQuotes(std::string_view text) {
    // Line breaks are spelled out so that a server's text stays on one line of the report. A
    // backslash passes unchanged, so the result is for reading and cannot be parsed back without
    // ambiguity.
    std::string out = "\"";
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '"')
            out += "\\\"";
        else
            out.push_back(c);
    }
    return out + "\"";
}

// What is kept of a fetched resource: the content itself is dropped once its size and hash are
// known. After a failed fetch the hash stays empty and the error holds the reason.
struct FileFacts {
    bool ok = false;
    std::uint64_t size = 0;
    std::string error;
    std::string sha256;
};

// Keeps references to the source and the options, so both must outlive it. run() moves the report
// out, so one object serves for one run.
class Checker {
public:
    Checker(TreeSource& source, const CheckOptions& options) : source_(source), options_(options) {}

    CheckReport run() {
        const std::string urlList = urlListAddress();
        Fetched list = source_.fetch(urlList);
        if (!list.ok) {
            error(urlList, 0, "cannot be read: every phone's start stops at the URL list", list.error);
            return std::move(report_);
        }
        auto lines = splitLines(list.content);
        if (list.content.rfind(kBom, 0) == 0) {
            // The first field after the mark decides the severity: a line keyed 200 is lost to
            // this app, which is an error, while any other key only earns a warning.
            if (splitFields(lines[0].substr(kBom.size()))[0] == "200")
                error(urlList, 1, "starts with a byte-order mark: the launcher reads it as part of the key, so the line is not this app's");
            else
                warning(urlList, 1, "starts with a byte-order mark (the launcher reads it as part of the first key)");
        }
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (!lines[i].empty() && lines[i].back() == '\r' && splitFields(lines[i])[0] != "200")
                warning(urlList, static_cast<int>(i + 1), "ends with a carriage return (the files are LF only)");
        std::map<std::string, std::string> platformsOf;  // base -> platforms
        for (auto& base : resourceBases(list.content, options_.android, options_.ios)) {
            if (!base.problem.empty()) {
                error(urlList, base.line, base.problem, "", base.platform);
                continue;
            }
            // Platforms with the same base share one entry, so the base is checked once under a
            // joined label such as "android, ios".
            auto& p = platformsOf[base.relative];
            p += (p.empty() ? "" : ", ") + base.platform;
        }
        // The tag that marks findings is filled only when there are several bases to tell apart;
        // the download summary gets the platform names in either case.
        for (auto& [base, platforms] : platformsOf) checkBase(base, platformsOf.size() > 1 ? platforms : "", platforms);
        // This call appends to the findings directly and so bypasses the merging done in add().
        checkTreeIndex(source_, options_.trustedKey, secondsNow(), report_.findings);
        return std::move(report_);
    }

private:
    void add(Finding::Severity s, const std::string& file, int line, std::string message, std::string detail,
             std::string platform) {
        // The same fault for both platforms is one finding.
        for (auto& f : report_.findings)
            if (f.severity == s && f.file == file && f.line == line && f.message == message) {
                // The detail is not part of the comparison, so the merged finding keeps the first
                // one's detail. An empty platform marks it as not tied to one platform.
                f.platform.clear();
                return;
            }
        report_.findings.push_back({s, file, line, std::move(message), std::move(detail), std::move(platform)});
    }
    void error(const std::string& file, int line, std::string message, std::string detail = "",
               std::string platform = "") {
        add(Finding::Severity::Error, file, line, std::move(message), std::move(detail), std::move(platform));
    }
    void warning(const std::string& file, int line, std::string message, std::string detail = "",
                 std::string platform = "") {
        add(Finding::Severity::Warning, file, line, std::move(message), std::move(detail), std::move(platform));
    }

    // Fetches and hashes a resource once, however many version lists and pack lists name it.
    // Failures are cached too, so a missing file is not asked for again.
    FileFacts resourceFile(const std::string& address) {
        if (auto it = files_.find(address); it != files_.end()) return it->second;
        Fetched f = source_.fetch(address);
        FileFacts facts{f.ok, f.content.size(), f.error, f.ok ? sha256Hex(f.content) : std::string()};
        files_[address] = facts;
        return facts;
    }

    void checkBase(const std::string& base, const std::string& tag, const std::string& platforms) {
        // The methods called below read the tag for their findings, so it must be set before the
        // first of them can report.
        tag_ = tag;
        // The build mark.
        const std::string markFile = base + "Md5.txt";
        Fetched mark = source_.fetch(markFile);
        if (!mark.ok) {
            error(markFile, 0, "cannot be read: phones stop at the build mark", mark.error, tag_);
            return;
        }
        // The comparison is byte for byte, so even an extra line break counts as a difference.
        // Without a build mark in the options only the file's readability is checked.
        if (options_.buildMark && mark.content != *options_.buildMark)
            error(markFile, 1,
                  "differs from the client build's mark " + inQuotes(*options_.buildMark) + ": phones of that build are told to use the latest client",
                  "", tag_);
        // The notice switch.
        const std::string noticeFile = base + "OpenServiceNotice.txt";
        Fetched notice = source_.fetch(noticeFile);
        if (!notice.ok) {
            error(noticeFile, 0, "cannot be read: phones stop at the notice", notice.error, tag_);
            return;
        }
        // A notice that is on does not end the work on this base: the faults behind it are
        // reported in the same run.
        if (!noticeIsOff(notice.content))
            error(noticeFile, 1,
                  "is not exactly \"false\": every phone stops at a notice prompt that shows " + inQuotes(notice.content),
                  "", tag_);
        checkVersions(base, platforms);
        checkPackList(base);
    }

    // A line of the version list that offers a version. Comparisons use the number, messages use
    // the text, and the size is the declared one in megabytes.
    struct Version {
        int line = 0;
        std::string text;
        std::int64_t number = 0;
        std::string listName;
        float size = 0;
    };

    // Reads the list twice. The first pass parses it line by line, to tie each fault to its line
    // and collect the offered versions; the second parses the whole text at the phone's local
    // version to get what the prompt would show. Then the file list of each newer version is
    // checked.
    void checkVersions(const std::string& base, const std::string& platforms) {
        const std::string file = base + "VersionManage.txt";
        Fetched list = source_.fetch(file);
        if (!list.ok) {
            error(file, 0, "cannot be read: phones stop at the version list", list.error, tag_);
            return;
        }
        const std::string& text = list.content;
        const bool bom = text.rfind(kBom, 0) == 0;
        if (bom)
            error(file, 1, "starts with a byte-order mark: the launcher cannot read the first line's flag and skips the line", "", tag_);
        auto lines = splitLines(text);
        std::vector<Version> versions;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const int n = static_cast<int>(i + 1);
            const std::string& line = lines[i];
            if (line.empty()) {
                if (i + 1 == lines.size() && i > 0)
                    warning(file, n - 1, "ends with a line break: the version list holds none after its last line", "", tag_);
                else
                    warning(file, n, "is empty: the version list holds no empty line", "", tag_);
                continue;
            }
            if (line.find('\r') != std::string::npos)
                warning(file, n, "ends with a carriage return (a CRLF line end): the list is LF only", "", tag_);
            // The launcher's own reading, one line at a time.
            VersionOffer one = parseVersionList(line, LLONG_MIN);
            // The byte-order mark has already been reported as the reason this line is skipped, so
            // it yields no second finding and is not counted as an offered version.
            if (i == 0 && bom) continue;
            // The parse has three outcomes to separate: a complaint without a list means the line
            // is dropped, a complaint with a list means the version is still offered, and neither
            // means the flag is not 1. LLONG_MIN as the local version keeps a line from being left
            // out as old.
            if (!one.skipped.empty() && one.txtList.empty()) {
                error(file, n, one.skipped.front() + ": the launcher skips the line, so the version is never offered", "", tag_);
                continue;
            }
            if (!one.skipped.empty())
                error(file, n, one.skipped.front() + " by the update prompt", "", tag_);
            if (one.txtList.empty()) continue;  // a flag other than 1
            Version v;
            v.line = n;
            v.text = one.verName.front();
            v.number = *versionNumber(v.text);
            v.listName = one.txtList.front();
            v.size = one.sizeSum;
            // Each line is held against the earlier ones and stops at the first clash, so it gets
            // at most one such finding. With the numbers 1, 3, 2 the third line passes 1 and is
            // reported against 3.
            for (auto& earlier : versions) {
                if (earlier.number == v.number) {
                    error(file, n,
                          "repeats the version number " + std::to_string(v.number) + " of line " + std::to_string(earlier.line) +
                              ": phones take it once and never learn which one they have",
                          "", tag_);
                    break;
                }
                if (earlier.number > v.number) {
                    error(file, n,
                          v.text + " (number " + std::to_string(v.number) + ") comes after the newer " + earlier.text + " of line " +
                              std::to_string(earlier.line) + ": phones that take both end at " + v.text +
                              " and take the newer one again at every start",
                          "", tag_);
                    break;
                }
            }
            // A repeated or misplaced version is kept as well, so that its file list is still
            // checked below.
            versions.push_back(v);
        }
        // What a phone at the local version is offered, as the launcher computes it.
        auto local = versionNumber(options_.localVersion);
        // A local version that cannot be read counts as 0, so every version with a positive number
        // is treated as newer.
        const std::int64_t localNumber = local.value_or(0);
        VersionOffer offer = parseVersionList(text, localNumber);
        DownloadSummary summary;
        summary.platform = platforms;
        summary.localVersion = options_.localVersion;
        summary.versions = offer.verName;
        // This is the sum of the declared sizes, as the prompt shows it; the summary's byte count
        // comes from the files actually found.
        summary.sizeText = formatDownloadSize(offer.sizeSum);
        for (auto& v : versions) {
            if (v.number <= localNumber) continue;
            // The count starts afresh for each version, because checkVersionList compares it with
            // that version's declared size; only afterwards is it added to the total.
            std::uint64_t bytes = 0;
            int count = 0;
            checkVersionList(base, file, v, bytes, count);
            summary.bytes += bytes;
            summary.files += count;
        }
        report_.downloads.push_back(summary);
    }

    void checkVersionList(const std::string& base, const std::string& versionFile, const Version& v, std::uint64_t& bytes,
                          int& count) {
        const std::string file = base + "UpdateFile/" + v.listName;
        Fetched list = source_.fetch(file);
        if (!list.ok) {
            // The finding points at the line of the version list that names the missing list,
            // since that is where the failing version is offered.
            error(versionFile, v.line,
                  v.text + " names the list UpdateFile/" + v.listName +
                      ", which cannot be read: phones fail this version and try it again at every start",
                  list.error, tag_);
            return;
        }
        // A signature fault does not end the check of this list; its entries are examined all the
        // same.
        checkSignature(base, v.listName, list.content, "fail this version");
        bool complete = true;
        auto lines = splitLines(list.content);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].empty()) continue;
            if (!checkEntry(base, file, static_cast<int>(i + 1), lines[i], "the version never completes", &bytes)) {
                complete = false;
                continue;
            }
            ++count;
        }
        // The size is what the update prompt adds up: far from the files' bytes, it was most likely
        // written in another unit.
        const double actual = static_cast<double>(bytes) / kMegabyte;
        // The bounds are loose: files of 5 MB accept a declared size from 2 to 11, while the same
        // size given in bytes, 5242880, is far beyond 11. The added 1 keeps small versions quiet.
        // An incomplete list is not judged, because its missing files would make the sum too
        // small.
        const double declared = v.size;
        if (complete && (declared > 2 * actual + 1 || actual > 2 * declared + 1))
            error(versionFile, v.line,
                  "declares " + formatDownloadSize(v.size) + " MB but the files of " + v.text + " add up to " +
                      std::to_string(bytes) + " bytes: the size must be in megabytes",
                  "", tag_);
    }

    // With a trusted key, a list is used only with its publisher's signature beside it.
    void checkSignature(const std::string& base, const std::string& name, const std::string& text,
                        const std::string& consequence) {
        if (options_.trustedKey.empty()) return;
        // Findings name the list rather than its signature file, and `consequence` completes the
        // sentence that begins "phones that verify".
        const std::string file = base + "UpdateFile/" + name;
        const std::string sigFile = base + "UpdateFile/" + signatureName(name);
        Fetched sig = source_.fetch(sigFile);
        if (!sig.ok) {
            error(file, 0, "is not signed (" + sigFile + " cannot be read): phones that verify " + consequence, sig.error, tag_);
            return;
        }
        std::string why = listSignatureProblem(options_.trustedKey, name, text, sig.content);
        if (!why.empty()) error(file, 0, "is refused: " + why + "; phones that verify " + consequence, "", tag_);
    }

    // One line of a file list; false when phones cannot get the file it names.
    bool checkEntry(const std::string& base, const std::string& file, int n, const std::string& line,
                    const std::string& consequence, std::uint64_t* bytes) {
        if (line.find('\r') != std::string::npos) {
            auto fields = splitFields(line);
            // Where the path is the last field, the carriage return becomes part of it, which is
            // an error. After a later field it only causes a warning, and the checks below go on.
            if (fields.size() >= 2 && fields[1].find('\r') != std::string::npos) {
                error(file, n, "holds a carriage return in its path (a CRLF line end in a list without hashes): phones store the file under a name that ends with one", "", tag_);
                return false;
            }
            warning(file, n, "ends with a carriage return (a CRLF line end): the lists are LF only", "", tag_);
        }
        ListEntry entry = parseListEntry(line);
        if (!entry.problem.empty()) {
            error(file, n, "is refused by the launcher (" + entry.problem + "): " + consequence, "", tag_);
            return false;
        }
        const std::string address = base + "AssetsBundle/" + entry.path;
        FileFacts facts = resourceFile(address);
        if (!facts.ok) {
            error(file, n, "names AssetsBundle/" + entry.path + ", which cannot be read: " + consequence, facts.error, tag_);
            return false;
        }
        // This comes before the hash comparison, so an empty file is an error even when the line
        // itself declares a size of 0.
        if (facts.size == 0) {
            error(file, n, "names AssetsBundle/" + entry.path + ", which is empty", "", tag_);
            return false;
        }
        HashedEntry hashed = parseHashedListEntry(line);
        // A line that carries a hash and a size is held to them even without a trusted key. A line
        // without them is an error only when there is a key.
        if (hashed.problem.empty()) {
            if (hashed.size != facts.size || hashed.sha256 != facts.sha256) {
                error(file, n,
                      "names AssetsBundle/" + entry.path + ", which does not match the line (" +
                          (hashed.size != facts.size ? std::to_string(facts.size) + " bytes, not " + std::to_string(hashed.size)
                                                     : std::string("another SHA-256")) +
                          "): phones that verify refuse it and " + consequence,
                      "", tag_);
                return false;
            }
        } else if (!options_.trustedKey.empty()) {
            error(file, n, "gives no SHA-256 and size (" + hashed.problem + "): phones that verify refuse the file and " + consequence,
                  "", tag_);
            return false;
        }
        // Only entries that passed every test are added. The pack list passes null, as it declares
        // no size to compare with.
        if (bytes) *bytes += facts.size;
        return true;
    }

    void checkPackList(const std::string& base) {
        const std::string file = base + "UpdateFile/DownResPack.txt";
        Fetched list = source_.fetch(file);
        if (!list.ok) {
            // Only a warning, in contrast to the version list: the message concerns a background
            // download, and warnings leave the verdict on a clean start untouched.
            warning(file, 0, "cannot be read: the module's background pack download logs an error and ends", list.error, tag_);
            return;
        }
        checkSignature(base, "DownResPack.txt", list.content, "never fetch the pack");
        auto lines = splitLines(list.content);
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (!lines[i].empty())
                checkEntry(base, file, static_cast<int>(i + 1), lines[i], "the background pack download never ends", nullptr);
    }

    TreeSource& source_;
    const CheckOptions& options_;
    CheckReport report_;
    // Keyed by the address with its base, so the same path under two bases gives two entries.
    std::map<std::string, FileFacts> files_;
    std::string tag_;
};

}  // namespace

CheckReport checkTree(TreeSource& source, const CheckOptions& options) { return Checker(source, options).run(); }

}  // namespace hm
