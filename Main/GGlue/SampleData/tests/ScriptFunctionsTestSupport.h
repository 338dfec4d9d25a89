#pragma once
// The "Logic" script functions called from the Lua state of a running logic
// over the sample data: a call's results as one text, tables of cases with
// the results and the log lines they must give, and the check of which
// script state each function is registered in.

#include <string>
#include <vector>

#include "GGlue/SampleData/tests/SampleLogicWorld.h"

namespace GGlue::SampleData {

class CScriptFunctionsTest : public CSampleLogicWorld {
public:
    // One call: its Lua expression, its results as Eval gives them, and
    // whether the function reports a bad argument in the log.
    struct SCase {
        std::string Call;
        std::string Results;
        bool Reports = false;
    };
    // A function and whether it is registered into both states (else into
    // the global one only).
    struct SState {
        const char* Name;
        bool Both;
    };

    // Text of a number as Eval writes it.
    static std::string Number(double value);

protected:
    bool WithScriptState() const override { return true; }

    // Runs "return <expression>" in the logic's state: every result as
    // text, joined by ",": numbers with up to 9 digits, true, false, nil,
    // strings in quotes ('x'), tables as {1,2,3} (their array part).  An
    // error gives "error: <message>".
    std::string Eval(const std::string& expression);
    // Runs a chunk; a failure fails the test.
    void Run(const std::string& chunk);
    // The texts a recording script callback put into its Lua list "Calls",
    // joined by ';' (in quotes, as Eval gives a text); the list is emptied.
    std::string TakeCalls();
    // Each case's results and log lines ("Logic.<name>: ..." for the
    // function the call names); the log is taken before each case.
    void ExpectCases(const std::vector<SCase>& cases);
    // The registration of the functions into a global and a local state.
    static void ExpectStates(const std::vector<SState>& functions);

};

}  // namespace GGlue::SampleData
