// update check, download and sync: the only commands that bind
// SanquorLight.dll, by its full path beside the program.
#include "app/MarshalledCall.h"
#include "app/SilentUpdateCheck.h"
#include "app/SuiteCalls.h"
#include "app/TipDownload.h"
#include "app/WhiteListDownload.h"
#include "base/Text.h"
#include "cli/CliCommands.h"
#include "cli/JsonWriter.h"
#include "config/Installation.h"
#include "config/Settings.h"

namespace {

// Shared between Check and the download callback through the context pointer. A lastPercent of -1
// means no progress line has been printed, and Check tests it to decide whether to end that line.
struct ProgressState {
    IOutput* err;
    int lastPercent = -1;
};

// Percent is received times 100 divided by total. For example, 512000 of 1024000 bytes gives 50,
// and a zero total gives -1. A line is printed only when the percent changes and stderr is a
// console, so redirected output gets no carriage-return lines.
int WINAPI ShowProgress(void* context, ULONGLONG received, ULONGLONG, ULONGLONG total)
{
    auto* state = static_cast<ProgressState*>(context);
    const int percent = total ? static_cast<int>(received * 100 / total) : -1;
    if (percent != state->lastPercent && state->err->IsConsole()) {
        state->lastPercent = percent;
        state->err->Write(FormatText(L"\r%llu KB of %llu KB (%d %%)", received / 1024, total / 1024, percent));
    }
    return 0;
}

// Every call the library makes runs on a pool thread in the multithreaded
// apartment, as the program's own calls do.
template <class Call>
DWORD InApartment(Call&& call)
{
    // Holds the value returned if the call never assigns a result.
    DWORD result = SQ_E_INTERNAL;
    CallInMultithreadedApartment([&] { result = call(); });
    return result;
}

int Failed(CliIo& io, const wchar_t* what, DWORD code)
{
    io.err.Line(std::wstring(what) + L" failed: " + SuiteResultText(code));
    return kExitFailure;
}

// Exit codes: success when there is nothing newer, and also after a download. When checking only
// and a newer version exists, the result is kExitProblems so scripts can tell the two cases apart.
int Check(const CSuiteBinding& sq, const CliRequest& request, CliIo& io, bool download)
{
    const CInstallation& installation = Installation();
    std::wstring newer;
    const DWORD checked =
        InApartment([&] { return CSilentUpdateCheck::Check(sq, installation.UProductID, installation.Version, newer); });
    if (checked != 0)
        return Failed(io, L"The update check", checked);
    std::wstring target;
    // Downloads only when the check found a newer version. The target is SetUp.exe in the program
    // folder.
    if (download && !newer.empty()) {
        target = installation.ProgramFolder + L"\\SetUp.exe";
        ProgressState progress{&io.err};
        // A fresh instance checks again: the download takes what this check found.
        const DWORD downloaded = InApartment([&] {
            // The download runs on its own instance, which first repeats the check; a failing
            // repeat check skips the download and its code is returned.
            CSuiteInstance instance(sq);
            DWORD rc = sq.checkForUpdate(instance.Handle(), installation.UProductID.c_str(),
                                         installation.Version.c_str(), L"");
            if (rc == 0)
                rc = sq.downloadUpdate(instance.Handle(), target.c_str(), ShowProgress, &progress);
            return rc;
        });
        // Ends the carriage-return progress line, but only if one was written.
        if (progress.lastPercent != -1)
            io.err.Line();
        if (downloaded != 0)
            return Failed(io, L"The update download", downloaded);
    }
    if (request.json) {
        CJsonWriter json;
        json.BeginObject().Member("current", installation.Version).Member("available", newer);
        json.MemberBool("update", !newer.empty());
        if (!target.empty())
            json.Member("downloaded", target);
        io.out.Line(FromUtf8(json.EndObject().Text()));
    } else if (newer.empty()) {
        io.out.Line(L"No newer version is available (this is " + installation.Version + L").");
    } else {
        io.out.Line(L"Version " + newer + L" is available (this is " + installation.Version + L").");
        if (!target.empty())
            io.out.Line(L"Downloaded and verified: " + target);
    }
    // For example, "update check" with a newer version gives kExitProblems, and "update download"
    // with one gives success.
    return newer.empty() || download ? kExitSuccess : kExitProblems;
}

int Sync(const CSuiteBinding& sq, const CliRequest& request, CliIo& io)
{
    const CInstallation& installation = Installation();
    // With no word, both whitelist and tips are synced. Any other first word selects neither,
    // giving an empty JSON object or no text, and success.
    const bool all = request.words.empty();
    const bool whitelist = all || EqualsNoCase(request.words[0], L"whitelist");
    const bool tips = all || EqualsNoCase(request.words[0], L"tips");
    CJsonWriter json;
    json.BeginObject();
    bool failed = false;
    if (whitelist) {
        // The whitelist data file sits in the installation's data folder; its result code and text
        // go into the JSON and the text output.
        const std::wstring path = installation.DataFolder + L"\\" + kWhiteListDataFile;
        const DWORD rc = InApartment([&] { return SyncSuiteFile(sq, path, kWhiteListProduct, kWhiteListDataFile); });
        failed |= rc != 0;
        json.Key("whitelist").BeginObject().Member("file", path).Member("result", int64_t{rc});
        json.Member("text", SuiteResultText(rc)).EndObject();
        if (!request.json)
            io.out.Line(L"Whitelist data " + path + L": " + SuiteResultText(rc));
    }
    if (tips) {
        const std::wstring language = ReadLanguageCode();
        TipFetchResult result;
        // The lambda returns a dummy 0; the real outcome is carried out in result.
        InApartment([&] {
            result = FetchTipFiles(sq, installation.DataFolder, installation.TProductID, language);
            return DWORD{0};
        });
        // Tips count as failed only when the chosen language failed and the English retry either
        // did not happen or failed too. For example, first non-zero, englishTried true and english
        // 0 is not a failure.
        failed |= result.first != 0 && (!result.englishTried || result.english != 0);
        json.Key("tips").BeginObject().Member("language", language).Member("result", int64_t{result.first});
        if (result.englishTried)
            json.Member("englishResult", int64_t{result.english});
        json.EndObject();
        if (!request.json) {
            io.out.Line(L"Tips " + TipFileName(language) + L": " + SuiteResultText(result.first));
            if (result.englishTried)
                io.out.Line(L"Tips " + TipFileName(L"EN") + L": " + SuiteResultText(result.english));
        }
    }
    // The JSON object is closed once, after both sections.
    if (request.json)
        io.out.Line(FromUtf8(json.EndObject().Text()));
    return failed ? kExitFailure : kExitSuccess;
}

} // namespace

int RunUpdateCommand(const CliRequest& request, CliIo& io)
{
    // The suite library is bound by its full path in the program folder; its binding is passed to
    // whichever command runs.
    CSuiteLibrary library(Installation().ProgramFolder + L"\\SanquorLight.dll");
    switch (request.command) {
    case CliCommand::UpdateCheck:
        return Check(library.Binding(), request, io, false);
    case CliCommand::UpdateDownload:
        return Check(library.Binding(), request, io, true);
    default:
        return Sync(library.Binding(), request, io);
    }
}
