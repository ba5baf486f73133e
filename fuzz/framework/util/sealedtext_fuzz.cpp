// Reads the input as a sealed text a settings file holds (the first byte picks how): opened as a
// script's sealed text, taken back as the machine UUID, or sealed and then opened again, whole and
// with one of its bytes changed. Text that is not Base64 throws the reader's own error; anything
// else opens to nothing unless this installation sealed it, and a changed seal never opens.
#include <framework/stdext/base64.h>
#include <framework/stdext/exception.h>
#include <framework/util/crypt.h>

#include <fuzz/fuzzsupport.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    static const bool ready = [] {
        fuzz::quietLogs();
        g_crypt.setKeyFile((fuzz::ScratchFolder::get().path() / "secret.key").string());
        return true;
    }();
    (void)ready;
    if (size < 1)
        return 0;
    const std::string_view text = fuzz::asText(data + 1, size - 1);

    switch (data[0] % 3) {
        case 0:
            // A forged seal would need the installation's key: nothing the fuzzer writes opens.
            try {
                fuzz::check(g_crypt.decrypt(text).empty());
            } catch (const stdext::exception&) { }
            break;
        case 1: {
            const std::string before = g_crypt.getMachineUUID();
            bool taken = false;
            try {
                taken = g_crypt.setMachineUUID(text);
            } catch (const stdext::exception&) { }
            fuzz::check(!taken);
            fuzz::check(g_crypt.setMachineUUID(before));
            break;
        }
        default: {
            const std::string sealed = g_crypt.encrypt(text);
            fuzz::check(g_crypt.decrypt(sealed) == text);
            std::string changed = stdext::base64_decode(sealed);
            changed[(text.empty() ? 0 : static_cast<uint8_t>(text[0])) % changed.size()] ^= 0x01;
            fuzz::check(g_crypt.decrypt(stdext::base64_encode(changed)).empty());
            break;
        }
    }
    return 0;
}
