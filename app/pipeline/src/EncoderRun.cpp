#include "pipeline/EncoderRun.hpp"

#include "DispatchCall.hpp"
#include "pipeline/HostedControls.hpp"

namespace pipeline {
namespace {

constexpr DISPID kEncoderCloseOutput = 208;

}  // namespace

void FinishEncoding() {
    try {
        dispatch::CallVoid(Hosted().encoder, kEncoderCloseOutput);
    } catch (const RunTimeError&) {
        // The run goes on whatever the encoder says.
    }
}

int64_t MakeInt64(uint32_t low, uint32_t high) {
    return static_cast<int64_t>(uint64_t{high} << 32 | low);
}

double Int64ToDouble(uint32_t low, uint32_t high) {
    // The value as a fixed-point number of four decimals, then over 100.
    return static_cast<double>(MakeInt64(low, high)) / 10000.0 / 100.0;
}

}  // namespace pipeline
