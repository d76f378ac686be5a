#pragma once
// Why a problem was reported: the facts its judgement rested on, each
// checkable by hand. Only problems carry evidence; it is gathered when the
// judgement fails, never for sound entries. Answers and rules are small codes
// whose words come from one table, so a problem's evidence stays a few
// hundred bytes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class EvidenceKind : uint8_t {
    Path,      // a text judged by the file path evaluator
    Font,      // a font file looked up in the font folders
    Com,       // a chain of COM registrations
    EmptyKey,  // a key holding nothing
    Shortcut,  // a shortcut file and its targets
    MsConfig,  // a record of the system configuration tool and its command
    MenuOrder, // a Start menu ordering and its folder
};

// What one fact is about; the JSON groups facts by it.
enum class EvidenceRole : uint8_t {
    Candidate, // a path built from the text, a target read from a link, a place looked in
    Check,     // an answer the file system or the registry gave
    Link,      // one registration of a COM chain
};

// What was found. The words of each are fixed (EvidenceAnswerWords).
enum class EvidenceAnswer : uint8_t {
    FileExists,
    FolderExists,
    ExistsWithExtension,
    Missing,            // nothing on disk starts with the path, and it is long enough to be one
    TooShort,           // nothing on disk starts with it, but it is too short to count as a path
    NoSuchPath,         // the existence test said no
    Exists,             // the existence test said yes
    NotAFolder,
    PrefixFound,        // something on disk starts with it
    PrefixNotFound,     // nothing on disk starts with it
    ListingFailed,      // the listing failed for another reason: not judged
    HasExtension,       // a listing found it with an executable extension
    NoExtension,        // a listing found no executable form
    LongName,           // a short name's long form (detail)
    DriveFixed,
    DriveRemote,        // not judged: network drive
    DriveRemovable,     // not judged: removable, CD-ROM, RAM disk or no such drive
    DriveUnknown,       // not judged: drive type unknown
    KeyAbsent,
    KeyUnreadable,      // not judged
    ValueAbsent,
    Empty,              // no values and no subkeys
    WhollyInvalid,      // no entry of the registration is acceptable
    Bad,                // the entry was tested and failed (detail: its text)
    FileMissing,        // the entry names a missing file (detail: its text)
    Sound,
    NotRecognised,      // names outside the known vocabulary: accepted, never partly repaired
    Whitelisted,
    OnChain,            // met again on its own chain of references
    LimitCut,           // not followed: a depth or work limit was reached
    NotJudged,
    Reference,          // a reference to another registration (detail: what it names)
};

// The rule that made the verdict.
enum class EvidenceRule : uint8_t {
    None,
    PathMissing,         // every drive-rooted path of the text is missing or too short, one is missing
    PathSound,           // the text names no missing path (an entry judged sound, or sound again)
    FontMissing,
    ComItemBad,
    ComStructureInvalid,
    ComStructureEmpty,
    EmptyKey,
    ShortcutTargetMissing,
    MenuFolderMissing,
};

struct CEvidenceFact {
    EvidenceRole role = EvidenceRole::Check;
    EvidenceAnswer answer = EvidenceAnswer::NotJudged;
    uint8_t depth = 0;     // chains: steps from the reported entry
    bool decisive = false; // this fact gave the verdict
    std::wstring subject;  // the path, key or value looked at
    std::wstring detail;   // what it held, where that matters (a command, a long name, a count)
};

class CProblemEvidence {
public:
    EvidenceKind kind = EvidenceKind::Path;
    EvidenceRule rule = EvidenceRule::None;
    bool limited = false;   // a limit cut the judgement short somewhere
    std::wstring judged;    // the text or key judged
    std::vector<CEvidenceFact> facts;

    CEvidenceFact& Add(EvidenceRole role, EvidenceAnswer answer, std::wstring subject, std::wstring detail = {},
                       uint8_t depth = 0);
    // Appends another evidence's facts one level deeper (a file judged inside a COM chain).
    void Nest(const CProblemEvidence& inner, uint8_t depth);
    // Heap and object bytes held (for the memory figure of a scan).
    size_t Bytes() const;
};
using ProblemEvidencePtr = std::unique_ptr<CProblemEvidence>;

// Names used in JSON ("path", "candidate", "missing", ...).
const char* EvidenceKindName(EvidenceKind kind);
const char* EvidenceRoleName(EvidenceRole role);
const char* EvidenceAnswerName(EvidenceAnswer answer);
const char* EvidenceRuleName(EvidenceRule rule);
// Plain words.
const wchar_t* EvidenceAnswerWords(EvidenceAnswer answer);
const wchar_t* EvidenceRuleWords(EvidenceRule rule);

// The evidence in plain words, one line per fact, indented by depth.
std::vector<std::wstring> DescribeEvidence(const CProblemEvidence& evidence);
