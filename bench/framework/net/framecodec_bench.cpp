// Frames decoded per second, each beside the bare primitives over the same bytes (the limit): XTEA
// decryption with the Adler-32 check for encrypted frames, zlib's raw inflate for compressed ones. The
// difference is what the codec adds: the copy into the message, the header fields and the checks.
#include <framework/net/framecodec.h>

#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <framework/net/clientversion.h>
#include <framework/net/inputmessage.h>
#include <framework/net/outputmessage.h>
#include <framework/net/xtea.h>

namespace {

constexpr xtea::Key BenchKey { 0x01234567, 0x89abcdef, 0xfedcba98, 0x76543210 };

// Game-like bytes: small fields that repeat with variations, so that deflate has something to find.
std::string messageBody(const size_t size)
{
    std::string body(size, '\0');
    for (size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>((i % 7 == 0) ? (i / 7) & 0xff : "\x64\x00\x10\x27\x01"[i % 5]);
    return body;
}

std::vector<uint8_t> deflateRaw(const std::string& data)
{
    z_stream stream {};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> out(deflateBound(&stream, data.size()));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::vector<uint8_t> encryptedFrame(const size_t size)
{
    net::setClientVersion(1098);
    FrameCodec codec;
    codec.enableChecksum(true);
    codec.enableXteaEncryption(true);
    codec.setXteaKey(BenchKey);
    OutputMessage message;
    message.addBytes(messageBody(size));
    codec.encode(message);
    const std::string frame = message.getBuffer();
    return { frame.begin(), frame.end() };
}

// A sequenced frame from the server whose body is one complete raw deflate stream.
std::vector<uint8_t> compressedFrame(const std::vector<uint8_t>& deflated)
{
    std::vector<uint8_t> frame(2 + 4);
    const auto size = static_cast<uint16_t>(4 + deflated.size());
    frame[0] = static_cast<uint8_t>(size);
    frame[1] = static_cast<uint8_t>(size >> 8);
    frame[5] = 0x80;
    frame.insert(frame.end(), deflated.begin(), deflated.end());
    return frame;
}

void BM_DecodeXteaChecksumFrame(benchmark::State& state)
{
    const auto frame = encryptedFrame(static_cast<size_t>(state.range(0)));
    FrameCodec codec;
    codec.enableChecksum(true);
    codec.enableXteaEncryption(true);
    codec.setXteaKey(BenchKey);
    InputMessage message;
    for (auto _ : state) {
        if (codec.decode(message, frame) != FrameStatus::Ok)
            state.SkipWithError("frame refused");
        benchmark::DoNotOptimize(message.getReadBuffer());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(frame.size()));
}

// The limit: copy the frame, check its Adler-32 and decrypt it, nothing else.
void BM_PlainXteaChecksum(benchmark::State& state)
{
    const auto frame = encryptedFrame(static_cast<size_t>(state.range(0)));
    std::vector<uint8_t> buffer(frame.size());
    const size_t encrypted = frame.size() - 6;
    for (auto _ : state) {
        std::memcpy(buffer.data(), frame.data(), frame.size());
        benchmark::DoNotOptimize(adler32(adler32(0, Z_NULL, 0), buffer.data() + 6, static_cast<uInt>(encrypted)));
        xtea::decrypt(buffer.data() + 6, encrypted, BenchKey);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(frame.size()));
}

void BM_DecodeCompressedFrame(benchmark::State& state)
{
    net::setClientVersion(1098);
    const auto deflated = deflateRaw(messageBody(static_cast<size_t>(state.range(0))));
    const auto frame = compressedFrame(deflated);
    FrameCodec codec;
    codec.enableSequencedPackets(true);
    InputMessage message;
    for (auto _ : state) {
        if (codec.decode(message, frame) != FrameStatus::Ok)
            state.SkipWithError("frame refused");
        benchmark::DoNotOptimize(message.getReadBuffer());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The limit: zlib inflating the same deflate bytes into a buffer, with the reset between messages.
void BM_PlainInflate(benchmark::State& state)
{
    const auto deflated = deflateRaw(messageBody(static_cast<size_t>(state.range(0))));
    std::vector<uint8_t> input(deflated);
    std::vector<uint8_t> output(65536);
    z_stream stream {};
    inflateInit2(&stream, -MAX_WBITS);
    for (auto _ : state) {
        stream.next_in = input.data();
        stream.avail_in = static_cast<uInt>(input.size());
        stream.next_out = output.data();
        stream.avail_out = static_cast<uInt>(output.size());
        if (::inflate(&stream, Z_FINISH) != Z_STREAM_END)
            state.SkipWithError("inflate failed");
        inflateReset(&stream);
        benchmark::DoNotOptimize(output.data());
    }
    inflateEnd(&stream);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_DecodeXteaChecksumFrame)->Arg(16)->Arg(1024)->Arg(16384)->Arg(65000);
BENCHMARK(BM_PlainXteaChecksum)->Arg(16)->Arg(1024)->Arg(16384)->Arg(65000);
BENCHMARK(BM_DecodeCompressedFrame)->Arg(16)->Arg(1024)->Arg(16384)->Arg(65000);
BENCHMARK(BM_PlainInflate)->Arg(16)->Arg(1024)->Arg(16384)->Arg(65000);
