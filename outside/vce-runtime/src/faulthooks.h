#pragma once

// Test hooks of the encoder components, read from the environment when a
// component is initialised:
//   VCE_STANDIN_FAIL_SUBMIT_AFTER=N  SubmitInput answers AMF_FAIL once N
//                                    surfaces have been taken
//   VCE_STANDIN_FAIL_QUERY_AFTER=N   QueryOutput answers AMF_FAIL once N
//                                    packets have been handed out
//   VCE_STANDIN_STALL_QUERY_AFTER=N  QueryOutput answers AMF_REPEAT forever
//                                    once N packets have been handed out
//   VCE_STANDIN_INPUT_QUEUE=N        input queue capacity (1 or more); wins
//                                    over the component's own property
// A variable that is unset or not a whole number >= 0 leaves its hook off.

#include <cstdint>
#include <optional>

struct FaultHooks {
    std::optional<uint64_t> failSubmitAfter;
    std::optional<uint64_t> failQueryAfter;
    std::optional<uint64_t> stallQueryAfter;
    std::optional<uint64_t> inputQueue;

    static FaultHooks fromEnvironment();
};
