#pragma once
// A repeatable corpus of registry-like strings for the path evaluator
// benchmark: command lines, paths with variables, short names, icons, URLs,
// GUIDs and plain words. Paths point into a scratch folder where half of
// them exist; every string carries the verdict it should get.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

struct BenchSample {
    std::wstring text;
    bool missing = false;   // what the evaluator should answer
    bool hasPath = false;   // names at least one drive-rooted path
};

class BenchCorpus {
public:
    // root: the scratch folder (made afresh); variable: an environment
    // variable set to root for "%variable%\..." strings.
    BenchCorpus(std::wstring root, std::wstring variable, uint32_t seed);

    // Creates the folders and existing files and makes count strings.
    void Build(size_t count);

    const std::vector<BenchSample>& Samples() const noexcept { return m_samples; }
    size_t PathReferences() const noexcept { return m_references; }
    size_t ExistingFiles() const noexcept { return m_existing; }
    size_t Folders() const noexcept { return m_folders.size(); }

private:
    struct FileRef {
        std::wstring folder; // relative to the root
        std::wstring name;
        bool exists = false;
    };

    void MakeFolders();
    FileRef NewFile(const wchar_t* extension);
    std::wstring FullPath(const FileRef& file) const;
    std::wstring ShortPath(const FileRef& file) const;
    BenchSample MakeSample();
    BenchSample CommandLine();
    BenchSample PathSample();
    BenchSample SystemSample();
    BenchSample UrlSample();
    BenchSample NonPathSample();
    size_t Pick(size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(m_rng); }
    bool Chance(int percent) { return Pick(100) < static_cast<size_t>(percent); }

    std::wstring m_root;
    std::wstring m_variable;
    std::mt19937 m_rng;
    std::vector<std::wstring> m_folders;
    std::vector<std::wstring> m_systemFiles;
    std::vector<BenchSample> m_samples;
    unsigned m_nextId = 0;
    size_t m_references = 0;
    size_t m_existing = 0;
};
