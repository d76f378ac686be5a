// The shipped KelvaneCmd.exe, from a copy of the installable folder whose
// installation description names a program of its own, manages the tasks
// the scheduler would start. The scheduler is never waited for.
#include "TaskTestSupport.h"
#include "app/TriggerText.h"
#include "base/Text.h"
#include "base/Unique.h"
#include "cli/CliProcess.h"
#include "cli/JsonValue.h"

namespace {

// Created by SetUpTestSuite and removed by TearDownTestSuite together with the rest of the
// folder's parent.
const std::wstring kProgramFolder = L"C:\\TasksE2E\\Program";
constexpr wchar_t kProgram[] = L"KvTasksE2E";
constexpr wchar_t kBrand[] = L"KvTasksE2EBrand";

// Writes the bytes as given, with no conversion or byte-order mark; CREATE_ALWAYS replaces an
// older file, and the result is true only when every byte was written.
bool WriteUtf8(const std::wstring& path, const std::string& text)
{
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    return file && ::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

// Always runs the command-line program from the copied folder, never the build tree's.
CliRun Cmd(const std::vector<std::wstring>& args)
{
    return RunProgram(kProgramFolder + L"\\KelvaneCmd.exe", args);
}

class TasksEndToEnd : public ::testing::Test {
protected:
    // The copy is installed once for every test in the suite; the installation description is then
    // overwritten so the program and brand have the test's own names.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(InstallCopy(kProgramFolder));
        ASSERT_TRUE(WriteUtf8(kProgramFolder + L"\\Sanquor.cts",
                              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                              "<application id=\"KVREG\"><configuration><version>1.0.0</version>"
                              "<PartnerID>1</PartnerID><UProductID>KVREG</UProductID><TProductID>KVREGTIPS</TProductID>"
                              "<program>KvTasksE2E</program><brand>KvTasksE2EBrand</brand></configuration></application>\n"));
    }
    // Also removes the brand's ProgramData folder, which the copied program may create.
    static void TearDownTestSuite()
    {
        DeleteTree(L"C:\\TasksE2E");
        DeleteTree(L"C:\\ProgramData\\KvTasksE2EBrand");
    }

    // The installation is saved here and restored in the destructor; the context is computed only
    // after the program name, folder and brand are set, because it is derived from them.
    TasksEndToEnd() : savedInstallation(Installation())
    {
        Installation().ProgramName = kProgram;
        Installation().ProgramFolder = kProgramFolder;
        SetSettingsBrand(kBrand);
        context = CurrentProgramTaskContext();
        // Also run before each test, so tasks or settings left by an earlier failed run do not
        // affect this one.
        CleanUp();
    }
    ~TasksEndToEnd() override
    {
        CleanUp();
        Installation() = savedInstallation;
    }
    void CleanUp()
    {
        // An empty filter deletes every task of the program; the brand's keys go from both the
        // machine and the user hives.
        DeleteProgramTasks({}, context);
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, (std::wstring(L"SOFTWARE\\") + kBrand).c_str());
        ::RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(L"SOFTWARE\\") + kBrand).c_str());
    }

    // A parse error becomes a non-fatal failure showing both outputs, and the empty value returned
    // makes the following checks fail instead of the exception escaping.
    static JsonValue Parse(const CliRun& run)
    {
        try {
            return ParseJson(run.out);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what() << "\n" << run.out << run.err;
            return {};
        }
    }

    CInstallation savedInstallation;
    ProgramTaskContext context;
};

} // namespace

TEST_F(TasksEndToEnd, AddListReadBackAndRemoveAll)
{
    CliRun add = Cmd({L"schedule", L"add", L"weekly mon,fri 18:30"});
    ASSERT_EQ(add.exitCode, 0u) << add.out << add.err;

    // What the scheduler stores, read in this process.
    std::optional<CTask> task = CTaskScheduler().GetTask(ScheduledScanTaskName(context));
    ASSERT_TRUE(task.has_value());
    EXPECT_EQ(task->ApplicationName(), kProgramFolder + L"\\Kelvane.exe");
    EXPECT_EQ(task->Parameters(), L"-t");
    EXPECT_EQ(task->WorkingDirectory(), kProgramFolder);
    EXPECT_EQ(task->Flags(), 0x2001u);
    ASSERT_EQ(task->TriggerCount(), 1);
    const TASK_TRIGGER stored = task->GetTrigger(0).Fields();
    EXPECT_EQ(stored.TriggerType, TASK_TIME_TRIGGER_WEEKLY);
    EXPECT_EQ(stored.Type.Weekly.rgfDaysOfTheWeek, TASK_MONDAY | TASK_FRIDAY);
    EXPECT_EQ(stored.Type.Weekly.WeeksInterval, 1);
    EXPECT_EQ(stored.wStartHour, 18);
    EXPECT_EQ(stored.wStartMinute, 30);

    CliRun list = Cmd({L"schedule", L"list", L"--json"});
    ASSERT_EQ(list.exitCode, 0u) << list.err;
    // The JSON listing mirrors the stored fields, with days of the week in the order mon, fri.
    JsonValue listed = Parse(list);
    ASSERT_EQ(listed["tasks"].items.size(), 1u) << list.out;
    const JsonValue& scheduled = listed["tasks"].items[0];
    EXPECT_EQ(scheduled["name"].string, ScheduledScanTaskName(context));
    EXPECT_EQ(scheduled["kind"].string, L"scheduled");
    EXPECT_EQ(scheduled["program"].string, kProgramFolder + L"\\Kelvane.exe");
    EXPECT_EQ(scheduled["parameters"].string, L"-t");
    EXPECT_EQ(scheduled["folder"].string, kProgramFolder);
    EXPECT_EQ(scheduled["flags"].Int(), 0x2001);
    ASSERT_EQ(scheduled["triggers"].items.size(), 1u);
    const JsonValue& trigger = scheduled["triggers"].items[0];
    EXPECT_EQ(trigger["number"].Int(), 1);
    EXPECT_EQ(trigger["type"].string, L"weekly");
    // The listing's text must equal TriggerText for the stored trigger, so the command and the
    // program describe it in the same words.
    EXPECT_EQ(trigger["text"].string, TriggerText(stored));
    EXPECT_EQ(trigger["fields"]["start"].string, L"18:30");
    EXPECT_EQ(trigger["fields"]["weeksInterval"].Int(), 1);
    ASSERT_EQ(trigger["fields"]["daysOfWeek"].items.size(), 2u);
    EXPECT_EQ(trigger["fields"]["daysOfWeek"].items[0].string, L"mon");
    EXPECT_EQ(trigger["fields"]["daysOfWeek"].items[1].string, L"fri");

    CliRun startup = Cmd({L"schedule", L"startup", L"on"});
    EXPECT_EQ(startup.exitCode, 0u) << startup.err;
    CliRun text = Cmd({L"schedule", L"list"});
    // In the text listing the startup task is marked "(startup)", and triggers are numbered from 1
    // with a two-space indent.
    EXPECT_NE(text.out.find(ToUtf8(StartupTaskName(context)) + " (startup)"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("  1. " + ToUtf8(TriggerText(stored))), std::string::npos) << text.out;

    // A weekly schedule without days is a usage error: exit code 2 and a message listing the
    // accepted forms.
    CliRun bad = Cmd({L"schedule", L"add", L"weekly 18:30"});
    EXPECT_EQ(bad.exitCode, 2u);
    EXPECT_NE(bad.err.find("WHEN is one of"), std::string::npos) << bad.err;

    // Removing all deletes the scheduled task; turning startup off removes what remains, so
    // nothing of the program is listed at the end.
    CliRun remove = Cmd({L"schedule", L"remove", L"--all"});
    EXPECT_EQ(remove.exitCode, 0u) << remove.err;
    EXPECT_FALSE(CTaskScheduler().GetTask(ScheduledScanTaskName(context)).has_value());
    EXPECT_EQ(Cmd({L"schedule", L"startup", L"off"}).exitCode, 0u);
    EXPECT_TRUE(ListProgramTasks(context).empty());
}
