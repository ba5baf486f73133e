/*
 * Checks Crypt in three groups: fixed digests and UUID text, sealing under a key file, and raw RSA
 * blocks. The sealing tests share a fixture that gives each test its own folder, because encrypt
 * leaves a secret in the key file that later objects read back. A sealed text opens only under the
 * same secret and machine UUID, and the tests change one of these at a time. The RSA tests take a
 * fresh pair from rsatest::makeKey and set the public half before the private one.
 */
#include <framework/util/crypt.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include <framework/stdext/exception.h>

#include "framework/util/rsatestkey.h"

namespace {

namespace fs = std::filesystem;

// The folder name joins the test name and the process id, so tests run side by side in separate
// processes never share a key file.
class CryptKeyDir : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path()
            / ("quarvel_crypt_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_"
                + std::to_string(::getpid()));
        // Process ids come round again, so a run that died before TearDown may have left this
        // folder, and an old key file in it would be read as the secret.
        fs::remove_all(m_dir);
        // The folder must exist before sealing: encrypt throws when the key file's folder is
        // missing.
        fs::create_directories(m_dir);
        m_crypt.setKeyFile((m_dir / "crypt.key").string());
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path m_dir;
    Crypt m_crypt;
};

TEST(CryptTest, DigestsOfFixedTexts)
{
    const Crypt crypt;
    EXPECT_EQ(crypt.crc32("abc", false), "352441c2");
    EXPECT_EQ(crypt.crc32("abc", true), "352441C2");
    EXPECT_EQ(crypt.crc32("t31", false), "90c7c94"); // a leading zero nibble is not written
    EXPECT_EQ(crypt.crc32("", false), "0");
    EXPECT_EQ(crypt.sha256(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(crypt.sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(CryptTest, RandomUuidsAreVersionFourText)
{
    const Crypt crypt;
    // Lower-case hexadecimal with hyphens at 8, 13, 18 and 23, version nibble 4, variant bits 10.
    const auto isVersion4 = [](const std::string& text) {
        // The length is tested first, which keeps the reads at 14 and 19 in range. Those are the
        // first digits of the third and fourth groups; variant bits 10 allow only 8, 9, a and b
        // there.
        if (text.size() != 36 || text[14] != '4' || std::string_view("89ab").find(text[19]) == std::string_view::npos)
            return false;
        for (size_t i = 0; i < text.size(); ++i) {
            const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
            const char c = text[i];
            if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
                return false;
        }
        return true;
    };
    const std::string first = crypt.genUUID();
    const std::string second = crypt.genUUID();
    EXPECT_TRUE(isVersion4(first)) << first;
    EXPECT_TRUE(isVersion4(second)) << second;
    EXPECT_NE(first, second);
}

TEST(CryptTest, UuidParseIsLenientAboutBracesHyphensAndCase)
{
    const std::string canonical = "2ed6657d-e927-568b-95e1-2665a8aea6a2";
    // What counts is exactly 32 hexadecimal digits: hyphens may stand anywhere or be left out, but
    // braces must come as a pair and spaces are refused. The failing rows include 31 digits, 33
    // digits and a g in the last place.
    const struct
    {
        const char* text;
        bool ok;
    } cases[] = {
        { "2ed6657d-e927-568b-95e1-2665a8aea6a2", true },
        { "{2ED6657D-E927-568B-95E1-2665A8AEA6A2}", true },
        { "2ed6657de927568b95e12665a8aea6a2", true },
        { "2-ed6657de927568b95e12665a8aea6a--2", true },
        { "2ed6657d-e927-568b-95e1-2665a8aea6a", false },
        { "2ed6657d-e927-568b-95e1-2665a8aea6a2f", false },
        { "2ed6657d-e927-568b-95e1-2665a8aea6ag", false },
        { "{2ed6657d-e927-568b-95e1-2665a8aea6a2", false },
        { "", false },
        { "2ed6657d e927 568b 95e1 2665a8aea6a2", false },
    };
    for (const auto& c : cases) {
        const auto uuid = Crypt::parseUuid(c.text);
        ASSERT_EQ(uuid.has_value(), c.ok) << c.text;
        if (uuid) {
            // Whatever spelling was accepted, writing it back gives lower case with hyphens and no
            // braces.
            EXPECT_EQ(Crypt::uuidToString(*uuid), canonical) << c.text;
        }
    }
}

TEST(CryptTest, NameBasedUuidFollowsRfc4122)
{
    // The DNS namespace of RFC 4122 and its well-known version 5 result for this name.
    const auto dns = Crypt::parseUuid("6ba7b810-9dad-11d1-80b4-00c04fd430c8");
    ASSERT_TRUE(dns);
    EXPECT_EQ(
        Crypt::uuidToString(Crypt::nameBasedUuid(*dns, "www.example.com")), "2ed6657d-e927-568b-95e1-2665a8aea6a2");
}

TEST_F(CryptKeyDir, SealedTextsOpenAgainAndKeepTheBase64Shape)
{
    const auto isBase64 = [](const std::string& s) {
        // For an empty text find_last_not_of gives npos, and adding 1 wraps to 0, so the body is
        // empty and the check passes. For "QUJD=A==" the body is 6 long and holds a '=', so the
        // check fails.
        const size_t body = s.find_last_not_of('=') + 1;
        return s.size() % 4 == 0 && s.size() - body <= 2
            && std::all_of(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(body),
                [](const char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/'; });
    };
    // The last text is 100004 bytes long; its tail is built with an explicit length because the
    // NUL would otherwise end it at once.
    for (const std::string& text : { std::string(), std::string("a"), std::string("secret password"),
             std::string(100000, 'x') + std::string("\0end", 4) }) {
        const std::string sealed = m_crypt.encrypt(text);
        EXPECT_TRUE(isBase64(sealed));
        EXPECT_EQ(m_crypt.decrypt(sealed), text) << text.size();
        EXPECT_NE(m_crypt.encrypt(text), sealed) << "each sealing takes a fresh nonce";
    }
}

TEST_F(CryptKeyDir, ChangedOrForeignTextsOpenToNothing)
{
    const std::string sealed = m_crypt.encrypt("remember me");
    // The last two characters are left alone, as base64 may have its '=' padding there. The
    // replacement always differs from what it replaces: 'A' becomes 'B', anything else becomes
    // 'A'.
    for (size_t i = 0; i + 2 < sealed.size(); ++i) {
        std::string changed = sealed;
        changed[i] = changed[i] == 'A' ? 'B' : 'A';
        EXPECT_EQ(m_crypt.decrypt(changed), "") << "character " << i;
    }
    EXPECT_EQ(m_crypt.decrypt("AAAA"), ""); // shorter than nonce and tag
    // Text that is not base64 throws, while well-formed base64 that does not open gives an empty
    // string. A sealed empty string opens to the same value, so the result alone does not tell the
    // two apart.
    EXPECT_THROW(m_crypt.decrypt("not base64!"), stdext::exception);
    EXPECT_THROW(m_crypt.decrypt("QUJD=A=="), stdext::exception); // padding inside the text

    // Another installation's secret does not open it.
    Crypt other;
    other.setKeyFile((m_dir / "other.key").string());
    EXPECT_EQ(other.decrypt(sealed), "");
}

TEST_F(CryptKeyDir, SecretIsKeptInAUserOnlyFileAndReused)
{
    // Sealing comes first because it is what brings the key file into being.
    const std::string sealed = m_crypt.encrypt("token");
    const fs::path keyFile = m_dir / "crypt.key";
    ASSERT_TRUE(fs::exists(keyFile));
    EXPECT_EQ(fs::file_size(keyFile), 32u);
    // The mask drops the set-id and sticky bits, so exactly mode 0600 is compared.
    EXPECT_EQ(fs::status(keyFile).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // The next start (a new object on the same file) opens what the last one sealed.
    Crypt nextRun;
    nextRun.setKeyFile(keyFile.string());
    EXPECT_EQ(nextRun.decrypt(sealed), "token");
}

TEST_F(CryptKeyDir, BrokenOrMissingKeyFileIsAnErrorAndIsNotReplaced)
{
    const fs::path keyFile = m_dir / "broken.key";
    // The temporary stream closes at the end of this statement, so the five bytes are on disk
    // before encrypt reads them.
    std::ofstream(keyFile) << "short";
    Crypt crypt;
    crypt.setKeyFile(keyFile.string());
    EXPECT_THROW(crypt.encrypt("x"), stdext::exception);
    // Still five bytes: writing a new secret over a damaged file would leave every text sealed
    // under the old one unopenable.
    EXPECT_EQ(fs::file_size(keyFile), 5u);

    Crypt unset;
    EXPECT_THROW(unset.encrypt("x"), stdext::exception);
    Crypt noFolder;
    noFolder.setKeyFile((m_dir / "missing" / "crypt.key").string());
    EXPECT_THROW(noFolder.encrypt("x"), stdext::exception);
}

TEST_F(CryptKeyDir, MachineUuidRoundTripsAndBindsSealedTexts)
{
    EXPECT_FALSE(m_crypt.setMachineUUID(""));
    const std::string machine = m_crypt.getMachineUUID();
    // Only the lengths of two readings are compared; nothing here requires the texts to be equal.
    EXPECT_EQ(m_crypt.getMachineUUID().size(), machine.size());
    EXPECT_EQ(m_crypt.decrypt(m_crypt.encrypt("same machine")), "same machine");
    // Sealed after the machine UUID was asked for, which matters below. In the key file reuse test
    // neither object has asked for or been given one, and the text opens across objects.
    const std::string sealed = m_crypt.encrypt("bound");

    // Giving it back keeps the same UUID, so texts sealed under it still open.
    EXPECT_TRUE(m_crypt.setMachineUUID(machine));
    EXPECT_EQ(m_crypt.decrypt(sealed), "bound");

    // A text sealed for scripts is not a machine UUID, and a machine UUID is not a script's text.
    EXPECT_FALSE(m_crypt.setMachineUUID(m_crypt.encrypt(std::string(36, 'a'))));
    EXPECT_EQ(m_crypt.decrypt(machine), "");

    // Under another machine UUID the text no longer opens.
    Crypt other;
    // The same key file means the same secret, so the machine UUID is the only difference between
    // the two objects.
    other.setKeyFile((m_dir / "crypt.key").string());
    const std::string otherMachine = other.getMachineUUID();
    EXPECT_TRUE(m_crypt.setMachineUUID(otherMachine));
    EXPECT_EQ(m_crypt.decrypt(sealed), "");
}

TEST(CryptRsaTest, RawBlocksRoundTripWithAKeyMadeAtRunTime)
{
    const rsatest::Key key = rsatest::makeKey(1024);
    Crypt crypt;
    EXPECT_EQ(crypt.rsaGetSize(), 0);
    ASSERT_TRUE(crypt.rsaSetPublicKey(key.n, key.e));
    EXPECT_EQ(crypt.rsaGetSize(), 128);

    std::vector<uint8_t> block(128);
    // The cast wraps at 256: i = 36 gives 253 and i = 37 gives 4. The 128 values are all
    // different, so a byte out of place would show.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i * 7 + 1);
    block[0] = 0; // below the modulus, as the login block is
    const std::vector<uint8_t> original = block;

    // No private key yet: decryption is refused and changes nothing.
    EXPECT_FALSE(crypt.rsaDecrypt(block.data(), block.size()));
    EXPECT_EQ(block, original);

    // Both directions work in place on a block of exactly the modulus size, here 1024 / 8 = 128
    // bytes.
    ASSERT_TRUE(crypt.rsaEncrypt(block.data(), block.size()));
    EXPECT_NE(block, original);
    ASSERT_TRUE(crypt.rsaSetPrivateKey(key.p, key.q, key.d));
    ASSERT_TRUE(crypt.rsaDecrypt(block.data(), block.size()));
    EXPECT_EQ(block, original);
}

TEST(CryptRsaTest, WrongSizesAndBadKeysAreRefusedWithTheDataUnchanged)
{
    const rsatest::Key key = rsatest::makeKey(1024);
    Crypt crypt;
    // One byte longer than the modulus, so that size 129 stays inside the buffer. The leading 0x11
    // keeps the number below any 1024-bit modulus, leaving the size as the only ground for
    // refusal.
    std::vector<uint8_t> block(129, 0x11);
    EXPECT_FALSE(crypt.rsaEncrypt(block.data(), 128)); // no key at all
    ASSERT_TRUE(crypt.rsaSetPublicKey(key.n, key.e));
    for (const size_t size : { size_t(0), size_t(127), size_t(129) }) {
        EXPECT_FALSE(crypt.rsaEncrypt(block.data(), size)) << size;
        EXPECT_EQ(block, std::vector<uint8_t>(129, 0x11)) << size;
    }
    // A block not below the modulus cannot be encrypted raw.
    std::vector<uint8_t> high(128, 0xFF);
    EXPECT_FALSE(crypt.rsaEncrypt(high.data(), high.size()));
    EXPECT_EQ(high, std::vector<uint8_t>(128, 0xFF));

    EXPECT_FALSE(crypt.rsaSetPublicKey("12x3", "65537"));
    EXPECT_FALSE(crypt.rsaSetPublicKey("-5", "3"));
    EXPECT_EQ(crypt.rsaGetSize(), 128) << "a refused key keeps the previous one";
    EXPECT_FALSE(crypt.rsaSetPrivateKey(key.q, "3", key.d)) << "factors that do not make the modulus";

    // The private half is checked against the modulus of the public one, so without a public key
    // even a matching pair is refused.
    Crypt noPublic;
    EXPECT_FALSE(noPublic.rsaSetPrivateKey(key.p, key.q, key.d));
    std::vector<uint8_t> any(128, 0);
    EXPECT_FALSE(noPublic.rsaDecrypt(any.data(), any.size()));
}

} // namespace
