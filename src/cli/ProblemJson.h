#pragma once
// One problem as the console program prints it, in JSON and in words; the
// scan and the repair commands share these.
#include "cli/CliOutput.h"
#include "cli/JsonWriter.h"
#include "scan/NewRegProblem.h"

// {"number":..,"category":..,"categoryName":..,"key":..,"value":..,"data":..,
//  "code":..,"text":..,"evidence":{...} or null}
void WriteProblemJson(CJsonWriter& json, const CNewRegProblem& problem);
// {"kind":..,"judged":..,"rule":..,"ruleText":..,"limited":..,"candidates":[..],"checks":[..],"chain":[..]}
void WriteEvidenceJson(CJsonWriter& json, const CProblemEvidence& evidence);
// The evidence in plain words, indented under a problem.
std::string EvidenceText(const CProblemEvidence& evidence, const char* indent);
