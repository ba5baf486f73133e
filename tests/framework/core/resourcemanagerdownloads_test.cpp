#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include <archive.h>
#include <archive_entry.h>
#include <lzma.h>
#include <physfs.h>

#include <framework/core/logger.h>
#include <framework/platform/platform.h>
#include <framework/util/crypt.h>

#include "testsupport.h"
#include "vfsfixture.h"

namespace fs = std::filesystem;

namespace {

struct Entry
{
    std::string path;
    std::string contents;
    bool folder { false };
};

std::string makeZip(const std::vector<Entry>& entries)
{
    std::vector<char> buffer(1 << 20);
    size_t used = 0;
    archive* zip = archive_write_new();
    archive_write_set_format_zip(zip);
    archive_write_open_memory(zip, buffer.data(), buffer.size(), &used);
    for (const auto& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.path.c_str());
        archive_entry_set_filetype(entry, e.folder ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.contents.size()));
        archive_write_header(zip, entry);
        if (!e.contents.empty())
            archive_write_data(zip, e.contents.data(), e.contents.size());
        archive_entry_free(entry);
    }
    archive_write_close(zip);
    archive_write_free(zip);
    return { buffer.data(), used };
}

std::string makeXz(const std::string& data)
{
    std::string out(data.size() + 4096, '\0');
    size_t position = 0;
    EXPECT_EQ(lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const uint8_t*>(data.data()),
                  data.size(), reinterpret_cast<uint8_t*>(out.data()), &position, out.size()),
        LZMA_OK);
    out.resize(position);
    return out;
}

class DownloadsTest : public VfsTest
{
protected:
    void SetUp() override
    {
        VfsTest::SetUp();
        m_resources.setDownloadLookup([this](std::string_view name) -> std::optional<std::string> {
            const auto it = m_downloads.find(std::string(name));
            if (it == m_downloads.end())
                return std::nullopt;
            return it->second;
        });
        useWriteDir();
    }

    std::map<std::string, std::string> m_downloads;
};

TEST_F(DownloadsTest, DownloadedFilesAreFoundUnderTheirNormalisedNames)
{
    m_downloads["a/b.txt"] = "payload";
    EXPECT_TRUE(m_resources.writeDownloadedFile("/downloads/a/b.txt", "\\out\\b.txt", false));
    EXPECT_EQ(readRealFile(m_root / "write/out/b.txt"), "payload");
    EXPECT_FALSE(m_resources.writeDownloadedFile("/downloads/missing", "x", false));
    EXPECT_TRUE(logged("Cannot find downloaded file 'missing'"));

    m_downloads["packed.xz"] = makeXz("decoded text");
    EXPECT_TRUE(m_resources.writeDownloadedFile("packed.xz", "plain.txt", true));
    EXPECT_EQ(readRealFile(m_root / "write/plain.txt"), "decoded text");

    m_downloads["garbage"] = "not lzma at all";
    EXPECT_FALSE(m_resources.writeDownloadedFile("garbage", "g.txt", true));
    EXPECT_TRUE(logged("LZMA decompression failed"));
}

TEST_F(DownloadsTest, LzmaBombIsRefusedBeforeAnythingIsWritten)
{
    EXPECT_EQ(m_resources.getUnpackLimit(), 268435456u);
    m_resources.setUnpackLimit(1 << 20);
    m_downloads["bomb.xz"] = makeXz(std::string(4 << 20, '\0'));
    EXPECT_FALSE(m_resources.writeDownloadedFile("bomb.xz", "bomb.bin", true));
    EXPECT_TRUE(logged("LZMA decompression output exceeded limit (1048576 bytes)"));
    EXPECT_FALSE(fs::exists(m_root / "write/bomb.bin"));
}

TEST_F(DownloadsTest, ArchivesWriteOnlySafeEntries)
{
    m_downloads["update.zip"] = makeZip({
        { "pkg/", "", true },
        { "pkg/data/x.png", "png" },
        { "top.txt", "top" },
        { "../evil.txt", "evil" },
        { "pkg/../../escape.txt", "escape" },
        { "./pkg/ok/y.txt", "y" },
    });

    EXPECT_TRUE(m_resources.extractDownloadedArchive("/downloads/update.zip", "/dest", true));
    EXPECT_EQ(readRealFile(m_root / "write/dest/data/x.png"), "png");
    EXPECT_EQ(readRealFile(m_root / "write/dest/ok/y.txt"), "y");
    EXPECT_FALSE(fs::exists(m_root / "write/dest/top.txt"));

    EXPECT_TRUE(m_resources.extractDownloadedZip("update.zip", "plain", false));
    EXPECT_EQ(readRealFile(m_root / "write/plain/pkg/data/x.png"), "png");
    EXPECT_EQ(readRealFile(m_root / "write/plain/top.txt"), "top");
    EXPECT_FALSE(fs::exists(m_root / "write/evil.txt"));
    EXPECT_FALSE(fs::exists(m_root / "write/plain/evil.txt"));
    EXPECT_FALSE(fs::exists(m_root / "escape.txt"));
    EXPECT_FALSE(fs::exists(m_root / "write/escape.txt"));

    m_downloads["folders.zip"] = makeZip({ { "a/", "", true }, { "a/b/", "", true } });
    EXPECT_FALSE(m_resources.extractDownloadedArchive("folders.zip", "f", false));

    m_downloads["empty.zip"] = "";
    EXPECT_FALSE(m_resources.extractDownloadedArchive("empty.zip", "e", false));
    EXPECT_TRUE(logged("Downloaded archive 'empty.zip' is empty"));

    m_resources.setUnpackLimit(10);
    m_downloads["big.zip"] = makeZip({ { "big.bin", std::string(100, 'b') } });
    EXPECT_FALSE(m_resources.extractDownloadedArchive("big.zip", "big", false));
    EXPECT_FALSE(fs::exists(m_root / "write/big/big.bin"));
}

// A work directory of its own beside the write directory, with a package mounted ahead of it.
class WorkDirWritesTest : public DownloadsTest
{
protected:
    void SetUp() override
    {
        DownloadsTest::SetUp();
        makeFile("work/init.lua", "");
        makeFile("work/data/old.txt", "from the work directory");
        fs::current_path(m_root / "work");
        ASSERT_TRUE(m_resources.discoverWorkDir("init.lua"));
        makeFile("package/data/old.txt", "from the package");
        ASSERT_TRUE(m_resources.addSearchPath((m_root / "package").string(), true));
    }
};

TEST_F(WorkDirWritesTest, WritesGoToTheWorkDirectoryByItsPathAndStayInside)
{
    const std::string writeDir = m_resources.getWriteDir();
    m_downloads["new.txt"] = "downloaded";
    m_downloads["data/old.txt"] = "updated";
    m_downloads["bundle.zip"] = makeZip({ { "top/mod/a.lua", "a" } });

    EXPECT_TRUE(m_resources.writeFileContentsToWorkDir("/notes/n.txt", "note"));
    EXPECT_TRUE(m_resources.writeDownloadedFileToWorkDir("new.txt", "in/new.txt", false));
    EXPECT_TRUE(m_resources.extractDownloadedArchiveToWorkDir("bundle.zip", "mods", true));
    m_resources.updateFiles({ "/data/old.txt" });
    EXPECT_EQ(readRealFile(m_root / "work/notes/n.txt"), "note");
    EXPECT_EQ(readRealFile(m_root / "work/in/new.txt"), "downloaded");
    EXPECT_EQ(readRealFile(m_root / "work/mods/mod/a.lua"), "a");
    // An updated file is read ahead of the package mounted before it.
    EXPECT_EQ(m_resources.readFileContents("/data/old.txt"), "updated");

    // The write directory never changed, and nothing went there.
    EXPECT_EQ(m_resources.getWriteDir(), writeDir);
    EXPECT_EQ(std::string(PHYSFS_getWriteDir()), writeDir);
    EXPECT_FALSE(fs::exists(m_root / "write/notes"));

    // Paths that would leave the work directory are refused, and so is a folder that is a file.
    for (const std::string path : { "../escape.txt", "/../../escape.txt", "a/../../escape.txt", "" })
        EXPECT_FALSE(m_resources.writeFileContentsToWorkDir(path, "x")) << path;
    EXPECT_FALSE(fs::exists(m_root / "escape.txt"));
    EXPECT_FALSE(m_resources.writeFileContentsToWorkDir("notes/n.txt/inner.txt", "x"));
    EXPECT_TRUE(loggedErrorExactly("Unable to create directory 'notes/n.txt': path is a file"));
}

TEST_F(WorkDirWritesTest, WritesIntoTheWriteDirectoryFromAWorkerNeverLandInTheWorkDirectory)
{
    // A worker saves screenshots while the logic thread writes updates into the work directory.
    std::atomic<bool> failed { false };
    std::thread saver([&] {
        for (int i = 0; i < 200; ++i)
            if (!m_resources.writeFileContents("/shot" + std::to_string(i) + ".png", "png"))
                failed = true;
    });
    for (int i = 0; i < 200; ++i)
        EXPECT_TRUE(m_resources.writeFileContentsToWorkDir("update" + std::to_string(i) + ".txt", "u"));
    saver.join();
    EXPECT_FALSE(failed.load());
    for (int i = 0; i < 200; ++i) {
        const std::string shot = "shot" + std::to_string(i) + ".png";
        EXPECT_TRUE(fs::exists(m_root / "write" / shot)) << shot;
        EXPECT_FALSE(fs::exists(m_root / "work" / shot)) << shot;
    }
}

// An archive the reader gives up on without an error text of its own is refused with a message and
// nothing thrown, and the work-directory form puts the write directory back.
TEST_F(DownloadsTest, ArchiveReaderFailureWithoutTextIsReported)
{
    m_downloads["found.zip"] = fromHex("504b0304696e6360645d9f5d03e8008c9f5dce0e1042008cce0e1042008c");
    makeFile("work/init.lua", "");
    fs::current_path(m_root / "work");
    ASSERT_TRUE(m_resources.discoverWorkDir("init.lua"));
    const std::string writeDir = m_resources.getWriteDir();
    const LogCapture log;
    EXPECT_FALSE(m_resources.extractDownloadedArchive("found.zip", "x", false));
    EXPECT_TRUE(log.contains("Unable to read archive 'found.zip': "));
    EXPECT_FALSE(m_resources.extractDownloadedArchiveToWorkDir("found.zip", "x", false));
    EXPECT_EQ(m_resources.getWriteDir(), writeDir);
}

// An archive that breaks after its first entry writes nothing: the files it would replace stay
// as they were instead of being half updated.
TEST_F(DownloadsTest, ArchiveThatBreaksPartWayWritesNothing)
{
    // Bytes that do not compress, so that the cut falls inside the second entry's data.
    std::string noise(4000, '\0');
    uint32_t state = 12345;
    for (char& c : noise)
        c = static_cast<char>((state = state * 1103515245 + 12345) >> 24);
    const std::string whole = makeZip({ { "a.txt", "first" }, { "b.txt", noise } });
    const size_t second = whole.find("PK\x03\x04", 4);
    ASSERT_NE(second, std::string::npos);
    m_downloads["cut.zip"] = whole.substr(0, second + 2000);
    EXPECT_FALSE(m_resources.extractDownloadedArchive("cut.zip", "dest", false));
    EXPECT_TRUE(logged("Unable to read archive entry 'b.txt' from 'cut.zip': "));
    EXPECT_FALSE(fs::exists(m_root / "write/dest/a.txt"));
}

TEST_F(DownloadsTest, ChecksumsOfVirtualFiles)
{
    makeFile("write/sums/a.txt", "abc");
    makeFile("write/sums/deep/b.txt", "");
    EXPECT_EQ(m_resources.fileChecksum("/sums/a.txt"), "352441c2");
    EXPECT_EQ(m_resources.fileChecksum("/sums/none.txt"), "");
    EXPECT_EQ(
        m_resources.fileSha256("/sums/a.txt"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    const auto sums = m_resources.filesChecksums({ "sums", "/sums/a.txt", "/nothing" });
    ASSERT_EQ(sums.size(), 2u);
    EXPECT_EQ(sums.at("/sums/a.txt"), "352441c2");
    EXPECT_EQ(sums.at("/sums/deep/b.txt"), "0");
}

class SelfUpdateTest : public VfsTest
{
protected:
    void SetUp() override
    {
        VfsTest::SetUp();
        m_bin = m_root / "bin";
        fs::create_directories(m_bin);
        m_resources.setUserDirOverride((m_root / "user").string());
        fs::create_directories(m_root / "user");
        m_resources.setProgramPath(m_bin / "quarvel");
        m_resources.setProcessStarter([](const std::string& path, const std::vector<std::string>& arguments) {
            return g_platform.spawnProcess(path, arguments);
        });
        makeFile("bin/quarvel", "running");
        m_crypt.setKeyFile((m_root / "user/key").string());
    }

    // A program that writes its options to a file beside itself. The file appears whole, renamed
    // into place, so the test never reads it half written.
    static constexpr const char* StubScript = "#!/bin/sh\necho \"$@\" > \"$0.part\" && mv \"$0.part\" \"$0.ran\"\n";

    fs::path makeStub(const std::string& name, const int ageSeconds)
    {
        const auto path = makeFile("bin/" + name, StubScript);
        fs::permissions(path, fs::perms::owner_all);
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds));
        return path;
    }

    // What the started copy wrote, once it has; empty when it did not within the time limit (a
    // started process runs late on a loaded machine).
    static std::string outputOf(const fs::path& copy)
    {
        const fs::path ran = copy.string() + ".ran";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!fs::exists(ran) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return readRealFile(ran);
    }

    void record(const fs::path& copy)
    {
        std::ofstream(m_root / "user/update.sha256")
            << copy.filename().string() << ' ' << g_crypt.sha256(readRealFile(copy)) << '\n';
    }

    fs::path m_bin;
    Crypt m_crypt;
};

TEST_F(SelfUpdateTest, NewestRecordedCopyStartsAndStaleCopiesGo)
{
    fs::last_write_time(m_bin / "quarvel", fs::file_time_type::clock::now() - std::chrono::seconds(500));
    const auto older = makeStub("quarvel-100", 400);
    const auto newest = makeStub("quarvel-200", 100);
    const auto other = makeStub("quarvel-server", 50);
    const auto otherExtension = makeStub("quarvel-300.sh", 10);
    record(newest);

    ASSERT_TRUE(m_resources.launchNewestBinary({ (m_bin / "quarvel").string(), "--user-dir=/x", "two words" }));
    EXPECT_EQ(outputOf(newest), "--user-dir=/x two words\n");

    EXPECT_FALSE(fs::exists(older));
    EXPECT_TRUE(fs::exists(newest));
    // The running file stays for the new copy to remove; unrelated files are never touched.
    EXPECT_TRUE(fs::exists(m_bin / "quarvel"));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(fs::exists(otherExtension));
}

TEST_F(SelfUpdateTest, CopyWithoutMatchingRecordIsNotStarted)
{
    fs::last_write_time(m_bin / "quarvel", fs::file_time_type::clock::now() - std::chrono::seconds(500));
    const auto planted = makeStub("quarvel-999", 10);
    const auto recorded = makeStub("quarvel-100", 100);
    record(recorded);
    // Changed after the update wrote it.
    std::ofstream(recorded, std::ios::app) << "# changed\n";

    EXPECT_FALSE(m_resources.launchNewestBinary({ (m_bin / "quarvel").string() }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(planted.string() + ".ran"));
    EXPECT_FALSE(fs::exists(recorded.string() + ".ran"));
    EXPECT_TRUE(fs::exists(m_bin / "quarvel"));
}

TEST_F(SelfUpdateTest, UpdateExecutableWritesAStartableRecordedCopy)
{
    std::map<std::string, std::string> downloads { { "quarvel-new", StubScript } };
    m_resources.setDownloadLookup([&](std::string_view name) -> std::optional<std::string> {
        const auto it = downloads.find(std::string(name));
        return it == downloads.end() ? std::nullopt : std::optional<std::string>(it->second);
    });
    ASSERT_TRUE(m_resources.addSearchPath(m_bin.string()));
    // The work directory is the program's own folder, as in an installed client.
    makeFile("bin/init.lua", "");
    fs::current_path(m_bin);
    ASSERT_TRUE(m_resources.discoverWorkDir("init.lua"));
    useWriteDir();
    fs::last_write_time(m_bin / "quarvel", fs::file_time_type::clock::now() - std::chrono::seconds(500));

    m_resources.updateExecutable("/quarvel-new");
    fs::path written;
    for (const auto& entry : fs::directory_iterator(m_bin)) {
        const auto name = entry.path().filename().string();
        if (name.starts_with("quarvel-") && name != "quarvel-new")
            written = entry.path();
    }
    ASSERT_FALSE(written.empty());
    EXPECT_TRUE((fs::status(written).permissions() & fs::perms::owner_exec) != fs::perms::none);
    EXPECT_EQ((fs::status(m_root / "user/update.sha256").permissions() & fs::perms::all),
        fs::perms::owner_read | fs::perms::owner_write);

    ASSERT_TRUE(m_resources.launchNewestBinary({ "quarvel", "-x" }));
    EXPECT_EQ(outputOf(written), "-x\n");
}

} // namespace
