// The synthetic registry of the full-scan benchmark. Proportions follow a
// well-used machine: COM registrations dominate HKLM\Software\Classes, every
// installed program adds uninstall, app path and shared-DLL entries, and the
// user's software tree is large and mixed. About 15 % of the file references
// name nothing; the rest name files created here.
#include "Generator.h"
#include "base/Text.h"
#include "base/Unique.h"
#include "registry/NtRegKey.h"
#include <shlobj.h>
#include <algorithm>
#include <string>
#include <vector>

namespace {

// Every application folder, and every file that FileRef names as present, is created under this
// root.
constexpr wchar_t kAppsRoot[] = L"C:\\Program Files\\BenchApps";
// Nothing here creates this folder, so references beneath it name a folder that is absent along
// with its contents.
constexpr wchar_t kGoneRoot[] = L"C:\\Program Files\\BenchGone";
constexpr wchar_t kFontsFolder[] = L"C:\\windows\\Fonts";
// Share of references made to name nothing; used by FileRef, Fonts, the ProgId class targets and
// the interface proxy stubs.
constexpr unsigned kMissingPercent = 15;

// xorshift64: the same sequence on every platform and library.
class Rng {
public:
    // A zero seed is swapped for a fixed nonzero one, because xorshift started from zero yields
    // zero forever.
    explicit Rng(uint64_t seed) : m_state(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    uint32_t Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return static_cast<uint32_t>(m_state >> 32);
    }
    // Returns a value in [0, n): Below(8) gives 0 to 7, and with n 0 it returns 0 without drawing.
    unsigned Below(unsigned n) { return n ? Next() % n : 0; }
    // True when the draw below 100 is under p, so Percent(15) holds for 15 of the 100 possible
    // draws.
    bool Percent(unsigned p) { return Below(100) < p; }

private:
    uint64_t m_state;
};

// Pick draws from these lists, so each must stay non-empty: exes always holds app<a>.exe, dlls
// holds at least two names and others holds four.
struct AppFolder {
    std::wstring folder;   // C:\Program Files\BenchApps\VendorNNN\AppNN
    std::wstring relative; // VendorNNN\AppNN
    std::vector<std::wstring> exes, dlls, others;
};

enum class FileKind { Exe, Dll, Other, Folder };

struct Reference {
    std::wstring text;
    bool expand = false;
};

// All sections draw from the one Rng in a fixed order, so the same seed and scale give the same
// registry and files. Reordering or adding a draw anywhere changes everything generated after it.
class Generator {
public:
    Generator(uint64_t seed, double scale) : m_rng(seed), m_scale(scale) {}

    GeneratorSummary Run()
    {
        m_hklm = HKEY_LOCAL_MACHINE;
        m_hkcu = HKEY_CURRENT_USER;
        // MakeFiles must run first, because every FileRef indexes m_apps, which is empty before
        // it.
        MakeFiles();
        AppPaths();
        Uninstall();
        StartupEntries();
        SharedDlls();
        Fonts();
        HelpFiles();
        SoundEvents();
        Com();
        UserSoftware();
        return m_summary;
    }

private:
    // Scales a base count and never returns less than 1: Count(300) gives 150 at scale 0.5, and 1
    // at scale 0.001, where 0.3 truncates to 0.
    unsigned Count(unsigned base) const { return std::max(1u, static_cast<unsigned>(base * m_scale)); }

    // Uses six draws: a full first group, three 16-bit groups, and a last group joining a 16-bit
    // and a 32-bit draw into 12 hex digits.
    std::wstring Guid()
    {
        return FormatText(L"{%08X-%04X-%04X-%04X-%04X%08X}", m_rng.Next(), m_rng.Next() & 0xFFFF,
                          m_rng.Next() & 0xFFFF, m_rng.Next() & 0xFFFF, m_rng.Next() & 0xFFFF, m_rng.Next());
    }

    // ---- files ----

    void CreateEmptyFile(const std::wstring& path)
    {
        // CREATE_ALWAYS empties a file left by an earlier run; only files actually opened are
        // counted.
        UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        if (file)
            ++m_summary.files;
    }

    void MakeFiles()
    {
        const unsigned vendors = Count(300);
        for (unsigned v = 0; v < vendors; ++v) {
            // Each vendor gets 1 to 8 applications, so Count(300) vendors give about 1350 folders
            // on average at scale 1.
            const unsigned apps = 1 + m_rng.Below(8);
            for (unsigned a = 0; a < apps; ++a) {
                AppFolder app;
                app.relative = FormatText(L"Vendor%03u\\App%02u", v, a);
                app.folder = std::wstring(kAppsRoot) + L"\\" + app.relative;
                ::SHCreateDirectoryExW(nullptr, app.folder.c_str(), nullptr);
                app.exes.push_back(FormatText(L"app%u.exe", a));
                if (m_rng.Percent(40))
                    app.exes.push_back(L"updater.exe");
                const unsigned dlls = 2 + m_rng.Below(8);
                for (unsigned d = 0; d < dlls; ++d)
                    app.dlls.push_back(FormatText(L"comp%u.dll", d));
                app.others = {L"readme.txt", L"help.chm", L"notify.wav", L"types.tlb"};
                for (const auto* list : {&app.exes, &app.dlls, &app.others})
                    for (const std::wstring& name : *list)
                        CreateEmptyFile(app.folder + L"\\" + name);
                m_apps.push_back(std::move(app));
            }
        }
        // Creates fonts bench0000.ttf to bench0399.ttf at scale 1; Fonts below picks from the same
        // range.
        for (unsigned f = 0; f < Count(400); ++f)
            CreateEmptyFile(FormatText(L"%ls\\bench%04u.ttf", kFontsFolder, f));
    }

    const AppFolder& AnyApp() { return m_apps[m_rng.Below(static_cast<unsigned>(m_apps.size()))]; }

    const std::wstring& Pick(const std::vector<std::wstring>& list)
    {
        return list[m_rng.Below(static_cast<unsigned>(list.size()))];
    }

    // A file or folder of an installed program, or (kMissingPercent of the
    // time) one that is not there: a removed file in a folder that exists or
    // a folder that was removed with everything in it.
    Reference FileRef(FileKind kind)
    {
        ++m_summary.references;
        const AppFolder& app = AnyApp();
        // A folder reference still draws a name from others, which keeps the number of draws the
        // same for every kind, although a folder's path never includes that name.
        const std::wstring& name = kind == FileKind::Exe   ? Pick(app.exes)
                                   : kind == FileKind::Dll ? Pick(app.dlls)
                                                           : Pick(app.others);
        Reference ref;
        // Half the missing references name a removed file in a folder that exists
        // (…\App02\removed_comp1.dll, or …\Removed for a folder). The other half use the same
        // relative path under kGoneRoot.
        if (m_rng.Percent(kMissingPercent)) {
            ++m_summary.missingReferences;
            if (m_rng.Percent(50))
                ref.text = app.folder + (kind == FileKind::Folder ? L"\\Removed" : L"\\removed_" + name);
            else
                ref.text = std::wstring(kGoneRoot) + L"\\" + app.relative + (kind == FileKind::Folder ? L"" : L"\\" + name);
            return ref;
        }
        ref.text = kind == FileKind::Folder ? app.folder : app.folder + L"\\" + name;
        // One present reference in five replaces the 16 characters of C:\Program Files with
        // %ProgramFiles%, giving %ProgramFiles%\BenchApps\Vendor001\App02\app2.exe as
        // REG_EXPAND_SZ. Missing references never take this form.
        if (m_rng.Percent(20)) {
            ref.text = L"%ProgramFiles%" + ref.text.substr(std::wstring_view(L"C:\\Program Files").size());
            ref.expand = true;
        }
        return ref;
    }

    // A command line: the program, quoted or not, with or without arguments.
    Reference CommandRef(const wchar_t* arguments)
    {
        // Half the programs are quoted, and when arguments are given 70 % get them, e.g.
        // "C:\Program Files\BenchApps\Vendor004\App01\app1.exe" /uninstall.
        Reference ref = FileRef(FileKind::Exe);
        if (m_rng.Percent(50))
            ref.text = L"\"" + ref.text + L"\"";
        if (arguments && m_rng.Percent(70))
            ref.text += std::wstring(L" ") + arguments;
        return ref;
    }

    // ---- registry ----

    // Creates every missing key of a relative path.
    CNtRegKey Key(const CNtRegKey& parent, std::wstring_view path)
    {
        // Walks the path one component at a time, opening or creating each key beneath the
        // previous one, and returns the key of the final component. The created flag ensures that
        // keys which already existed add nothing to the count.
        CNtRegKey key;
        HANDLE at = parent.Handle();
        for (;;) {
            const size_t slash = path.find(L'\\');
            CNtRegKey next;
            bool created = false;
            next.Create(at, path.substr(0, slash), &created);
            m_summary.keys += created;
            // at is refreshed from key after each move, so it always refers to the key just
            // opened.
            key = std::move(next);
            if (slash == std::wstring_view::npos)
                return key;
            at = key.Handle();
            path.remove_prefix(slash + 1);
        }
    }

    // Every call counts one value, whether or not the name already existed.
    void Str(const CNtRegKey& key, std::wstring_view name, const std::wstring& text, bool expand = false)
    {
        key.SetString(name, text, expand);
        ++m_summary.values;
    }

    void Str(const CNtRegKey& key, std::wstring_view name, const Reference& ref) { Str(key, name, ref.text, ref.expand); }

    void Dword(const CNtRegKey& key, std::wstring_view name, DWORD number)
    {
        key.SetDword(name, number);
        ++m_summary.values;
    }

    // At scale 1 this writes 600 keys, benchapp0000.exe to benchapp0599.exe, each with the program
    // as default value and its folder as Path.
    void AppPaths()
    {
        CNtRegKey base = Key(m_hklm, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths");
        for (unsigned i = 0; i < Count(600); ++i) {
            CNtRegKey app = Key(base, FormatText(L"benchapp%04u.exe", i));
            Reference exe = FileRef(FileKind::Exe);
            Str(app, L"", exe);
            Str(app, L"Path", FileRef(FileKind::Folder));
        }
    }

    void Uninstall()
    {
        CNtRegKey base = Key(m_hklm, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
        for (unsigned i = 0; i < Count(1200); ++i) {
            // Two keys in five are named by a random GUID; the rest are named BenchProductNNNN.
            CNtRegKey app = Key(base, m_rng.Percent(40) ? Guid() : FormatText(L"BenchProduct%04u", i));
            Str(app, L"DisplayName", FormatText(L"Bench Product %u", i));
            Str(app, L"DisplayVersion", FormatText(L"%u.%u.%u", m_rng.Below(10), m_rng.Below(20), m_rng.Below(999)));
            Str(app, L"Publisher", FormatText(L"Bench Vendor %u", m_rng.Below(300)));
            Str(app, L"InstallLocation", FileRef(FileKind::Folder));
            // Three uninstall strings in ten run MsiExec with a GUID and hold no file reference;
            // the rest are command lines to a program.
            if (m_rng.Percent(30))
                Str(app, L"UninstallString", L"MsiExec.exe /X" + Guid());
            else
                Str(app, L"UninstallString", CommandRef(L"/uninstall"));
            Str(app, L"DisplayIcon", FileRef(FileKind::Exe));
            Dword(app, L"EstimatedSize", m_rng.Below(500000));
            Str(app, L"InstallDate", FormatText(L"2015%02u%02u", 1 + m_rng.Below(12), 1 + m_rng.Below(28)));
        }
    }

    void StartupEntries()
    {
        for (const CNtRegKey* root : {&m_hklm, &m_hkcu}) {
            CNtRegKey run = Key(*root, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run");
            for (unsigned i = 0; i < Count(30); ++i)
                Str(run, FormatText(L"BenchTray%02u", i), CommandRef(L"/background"));
        }
        for (const wchar_t* kind : {L"startupfolder", L"startupreg"}) {
            CNtRegKey base = Key(m_hklm, std::wstring(L"SOFTWARE\\Microsoft\\Shared Tools\\MSConfig\\") + kind);
            for (unsigned i = 0; i < Count(15); ++i) {
                CNtRegKey item = Key(base, FormatText(L"BenchDisabled%02u", i));
                Str(item, L"command", CommandRef(L"-autorun"));
                Str(item, L"item", FormatText(L"BenchDisabled%02u", i));
            }
        }
        CNtRegKey order = Key(m_hkcu, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu\\Programs");
        for (unsigned i = 0; i < Count(150); ++i) {
            CNtRegKey folder = Key(order, FormatText(L"Bench Folder %03u", i));
            const BYTE blob[16] = {8, 0, 0, 0, 2};
            // Written with SetValue directly, so the value count is raised by hand.
            folder.SetValue(L"Order", REG_BINARY, blob, sizeof blob);
            ++m_summary.values;
        }
    }

    void SharedDlls()
    {
        // The DLL's path is the value name and a count of 1 to 4 is its data, so the reference's
        // expand flag is dropped.
        CNtRegKey shared = Key(m_hklm, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs");
        for (unsigned i = 0; i < Count(2500); ++i)
            Dword(shared, FileRef(FileKind::Dll).text, 1 + m_rng.Below(4));
    }

    void Fonts()
    {
        CNtRegKey fonts = Key(m_hklm, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts");
        for (unsigned i = 0; i < Count(600); ++i) {
            // Font references are counted here because they do not go through FileRef.
            ++m_summary.references;
            const bool missing = m_rng.Percent(kMissingPercent);
            m_summary.missingReferences += missing;
            // A missing font is named benchgoneNNNN.ttf, which MakeFiles never creates. A present
            // font is drawn from the same Count(400) range MakeFiles created, so it names a
            // created font.
            std::wstring file = FormatText(missing ? L"benchgone%04u.ttf" : L"bench%04u.ttf", m_rng.Below(Count(400)));
            if (m_rng.Percent(25))
                file = std::wstring(kFontsFolder) + L"\\" + file;
            Str(fonts, FormatText(L"Bench Font %04u (TrueType)", i), file);
        }
    }

    void HelpFiles()
    {
        CNtRegKey help = Key(m_hklm, L"SOFTWARE\\Microsoft\\Windows\\HTML Help");
        for (unsigned i = 0; i < Count(100); ++i)
            Str(help, FormatText(L"bench%03u.chm", i), FileRef(FileKind::Folder));
    }

    void SoundEvents()
    {
        CNtRegKey apps = Key(m_hkcu, L"AppEvents\\Schemes\\Apps");
        for (unsigned a = 0; a < Count(40); ++a) {
            CNtRegKey app = Key(apps, FormatText(L"BenchApp%02u", a));
            Str(app, L"", FormatText(L"Bench Application %u", a));
            for (unsigned e = 0; e < 8; ++e) {
                CNtRegKey event = Key(app, FormatText(L"Event%u", e));
                for (const wchar_t* scheme : {L".Current", L".Default"})
                    Str(Key(event, scheme), L"", m_rng.Percent(30) ? std::wstring() : FileRef(FileKind::Other).text);
            }
        }
    }

    // CLSIDs, ProgIds, file types, type libraries and interfaces.
    void Com()
    {
        // Order matters: type libraries come first because classes and interfaces point at them,
        // classes come before ProgIds because ProgIds point at classes, and extensions need the
        // collected ProgIds.
        CNtRegKey classes = Key(m_hklm, L"SOFTWARE\\Classes");
        CNtRegKey clsidRoot = Key(classes, L"CLSID");
        CNtRegKey typeLibRoot = Key(classes, L"TypeLib");
        CNtRegKey interfaceRoot = Key(classes, L"Interface");

        std::vector<std::wstring> typeLibs;
        for (unsigned t = 0; t < Count(2500); ++t) {
            typeLibs.push_back(Guid());
            CNtRegKey lib = Key(typeLibRoot, typeLibs.back());
            CNtRegKey version = Key(lib, FormatText(L"%u.0", 1 + m_rng.Below(3)));
            Str(version, L"", FormatText(L"Bench Type Library %u", t));
            Str(Key(Key(version, L"0"), L"win32"), L"", FileRef(m_rng.Percent(50) ? FileKind::Dll : FileKind::Other));
            Str(Key(version, L"FLAGS"), L"", L"0");
            Str(Key(version, L"HELPDIR"), L"", FileRef(FileKind::Folder));
        }

        std::vector<std::wstring> clsids;
        std::vector<std::wstring> progIds;
        for (unsigned c = 0; c < Count(18000); ++c) {
            clsids.push_back(Guid());
            CNtRegKey clsid = Key(clsidRoot, clsids.back());
            Str(clsid, L"", FormatText(L"Bench Component %u", c));
            // Nine classes in ten get an in-process DLL with a threading model; the rest get a
            // local server command line.
            if (m_rng.Percent(90)) {
                CNtRegKey server = Key(clsid, L"InprocServer32");
                Str(server, L"", FileRef(FileKind::Dll));
                Str(server, L"ThreadingModel", m_rng.Percent(50) ? L"Apartment" : L"Both");
            } else {
                Str(Key(clsid, L"LocalServer32"), L"", CommandRef(L"/automation"));
            }
            // A class's TypeLib names one of the libraries created above, so that key always
            // exists.
            if (m_rng.Percent(25))
                Str(Key(clsid, L"TypeLib"), L"", typeLibs[m_rng.Below(static_cast<unsigned>(typeLibs.size()))]);
            if (m_rng.Percent(60)) {
                progIds.push_back(FormatText(L"BenchVendor%03u.Comp%05u", m_rng.Below(300), c));
                // The class names the versioned ProgId, ending in .1, and the version-independent
                // one; both ProgId keys are written in the loop below.
                Str(Key(clsid, L"ProgID"), L"", progIds.back() + L".1");
                Str(Key(clsid, L"VersionIndependentProgID"), L"", progIds.back());
            }
            if (m_rng.Percent(10))
                Key(Key(clsid, L"Implemented Categories"), L"{40FC6ED5-2438-11CF-A3DB-080036F12502}");
        }

        for (size_t p = 0; p < progIds.size(); ++p) {
            // 15 % of ProgIds target a freshly drawn GUID instead of a created class; these do not
            // add to the summary's reference counts.
            const std::wstring& target = m_rng.Percent(kMissingPercent) ? Guid() : clsids[m_rng.Below(
                                                                                       static_cast<unsigned>(clsids.size()))];
            CNtRegKey versioned = Key(classes, progIds[p] + L".1");
            Str(versioned, L"", L"Bench Object");
            Str(Key(versioned, L"CLSID"), L"", target);
            CNtRegKey independent = Key(classes, progIds[p]);
            Str(independent, L"", L"Bench Object");
            Str(Key(independent, L"CLSID"), L"", target);
            Str(Key(independent, L"CurVer"), L"", progIds[p] + L".1");
            if (m_rng.Percent(20)) {
                Str(Key(Key(Key(independent, L"shell"), L"open"), L"command"), L"", CommandRef(L"\"%1\""));
                // ",0" is appended to the path as the icon index, and the expand flag is dropped.
                Str(Key(independent, L"DefaultIcon"), L"", FileRef(FileKind::Exe).text + L",0");
            }
        }
        // The emptiness check matters because Below(0) returns 0, which would index an empty
        // vector.
        for (unsigned e = 0; e < Count(800) && !progIds.empty(); ++e) {
            CNtRegKey extension = Key(classes, FormatText(L".bn%04u", e));
            Str(extension, L"", progIds[m_rng.Below(static_cast<unsigned>(progIds.size()))]);
            if (m_rng.Percent(20))
                Str(Key(extension, L"ShellNew"), L"NullFile", L"");
        }

        // At scale 1 this writes 6000 interfaces; 15 % of the time a proxy stub names a random
        // GUID instead of a created class.
        for (unsigned i = 0; i < Count(6000); ++i) {
            CNtRegKey iface = Key(interfaceRoot, Guid());
            Str(iface, L"", FormatText(L"IBench%u", i));
            Str(Key(iface, L"ProxyStubClsid32"), L"",
                m_rng.Percent(kMissingPercent) ? Guid() : clsids[m_rng.Below(static_cast<unsigned>(clsids.size()))]);
            if (m_rng.Percent(50)) {
                CNtRegKey lib = Key(iface, L"TypeLib");
                Str(lib, L"", typeLibs[m_rng.Below(static_cast<unsigned>(typeLibs.size()))]);
                Str(lib, L"Version", L"1.0");
            }
            if (m_rng.Percent(40))
                Str(Key(iface, L"NumMethods"), L"", FormatText(L"%u", 3 + m_rng.Below(40)));
        }
    }

    // The user's software: vendors, programs and settings trees of every
    // shape, with paths, folders, texts, numbers and blobs.
    void UserValues(const CNtRegKey& key)
    {
        // Writes 0 to 5 values. The kind draw chooses: 0-24 a file, 25-34 a folder, 35-59 text,
        // 60-64 a web address, 65-89 a DWORD, and 90-99 a random 24-byte blob.
        const unsigned n = m_rng.Below(6);
        for (unsigned v = 0; v < n; ++v) {
            const std::wstring name = FormatText(L"Setting%u", v);
            const unsigned kind = m_rng.Below(100);
            if (kind < 25)
                Str(key, name, FileRef(m_rng.Percent(70) ? FileKind::Other : FileKind::Exe));
            else if (kind < 35)
                Str(key, name, FileRef(FileKind::Folder));
            else if (kind < 60)
                Str(key, name, FormatText(L"Bench text %u with words", m_rng.Next() % 100000));
            else if (kind < 65)
                Str(key, name, FormatText(L"https://bench.example/%u/page", m_rng.Below(1000)));
            else if (kind < 90)
                Dword(key, name, m_rng.Next());
            else {
                BYTE blob[24];
                for (BYTE& b : blob)
                    b = static_cast<BYTE>(m_rng.Next());
                key.SetValue(name, REG_BINARY, blob, sizeof blob);
                ++m_summary.values;
            }
        }
    }

    void UserTree(const CNtRegKey& parent, unsigned& budget, unsigned depth)
    {
        // Depth stops at 6; the top level takes 0 to 11 children and deeper levels 0 to 4, all
        // while budget lasts.
        const unsigned children = depth >= 6 ? 0 : m_rng.Below(depth == 0 ? 12 : 5);
        for (unsigned c = 0; c < children && budget > 0; ++c) {
            // budget is shared by reference with every recursive call and with the caller, so each
            // created key takes one unit and a deep tree leaves fewer for later programs.
            --budget;
            CNtRegKey key = Key(parent, FormatText(L"%ls%u", depth % 2 ? L"Section" : L"Group", c));
            // Three keys in a hundred get no values and stay empty, though they may still have
            // children.
            if (!m_rng.Percent(3)) // now and then an empty key, left behind
                UserValues(key);
            UserTree(key, budget, depth + 1);
        }
    }

    void UserSoftware()
    {
        const unsigned total = Count(48000);
        const unsigned vendors = Count(400);
        for (unsigned v = 0; v < vendors; ++v) {
            // Integer division gives each vendor 120 keys at scale 1 (48000 over 400). Programs
            // are added, each taking one unit plus its tree, until that budget is spent.
            unsigned budget = total / vendors;
            CNtRegKey vendor = Key(m_hkcu, FormatText(L"Software\\BenchSoft%03u", v));
            for (unsigned app = 0; budget > 0; ++app) {
                --budget;
                CNtRegKey program = Key(vendor, FormatText(L"Program%02u", app));
                UserValues(program);
                CNtRegKey recent = Key(program, L"Recent File List");
                for (unsigned f = 0; f < 4; ++f)
                    Str(recent, FormatText(L"File%u", f), FileRef(FileKind::Other));
                UserTree(program, budget, 0);
            }
        }
    }

    Rng m_rng;
    double m_scale;
    CNtRegKey m_hklm;
    CNtRegKey m_hkcu;
    std::vector<AppFolder> m_apps;
    GeneratorSummary m_summary;
};

} // namespace

// The same seed and scale draw the same sequence, so they write the same keys, values and files;
// the summary counts what was written.
GeneratorSummary GenerateRegistry(uint64_t seed, double scale)
{
    return Generator(seed, scale).Run();
}
