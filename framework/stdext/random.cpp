#include "random.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>

namespace stdext {

namespace {

// Seeded once per thread, on the thread's first random call, from eight words of the system source.
std::mt19937& engine()
{
    thread_local std::mt19937 generator = [] {
        std::random_device device("/dev/urandom");
        std::array<uint32_t, 8> words {};
        std::generate(words.begin(), words.end(), [&] { return uint32_t(device()); });
        std::seed_seq seed(words.begin(), words.end());
        return std::mt19937(seed);
    }();
    return generator;
}

} // namespace

int random_range(const int a, const int b)
{
    std::uniform_int_distribution<int> distribution(std::min(a, b), std::max(a, b));
    return distribution(engine());
}

float random_range(const float a, const float b)
{
    std::uniform_real_distribution<float> distribution(std::min(a, b), std::max(a, b));
    return distribution(engine());
}

bool random_bool(const double probability)
{
    if (!(probability >= 0.0 && probability <= 1.0))
        throw std::invalid_argument("Probability must be between 0 and 1");
    std::bernoulli_distribution distribution(probability);
    return distribution(engine());
}

int random_range_normal(const int a, const int b)
{
    std::normal_distribution<float> distribution(0.5f, 0.25f);
    float value;
    do {
        value = distribution(engine());
    } while (value < 0.0f || value > 1.0f);
    // In double: the span of two ints may not fit an int.
    const double span = std::abs(double(b) - double(a));
    return int(std::lround(value * span + std::min(a, b)));
}

} // namespace stdext
