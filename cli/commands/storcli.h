// The shell object: runs one command line at a time. Help and version lines are answered at
// once; every other line is split, checked, its target resolved and its storage systems locked,
// the command word's executor run, and the locks released.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/words/clihelpers.h"
#include "cli/base/cliprinter.h"
#include "cli/model/cmfacade.h"
#include "cli/words/commandwords.h"
#include "cli/show/device_printers.h"
#include "cli/targets/implicittarget.h"
#include "cli/commands/lineshell.h"
#include "cli/targets/targetfilter.h"
#include "cli/report/target_reading.h"

class CCompletionReport;
struct CSpareSet;

class StorageCLI : public CLineShell {
public:
    explicit StorageCLI(std::ostream* out);
    StorageCLI(std::ostream* out, TargetFilter::DeviceModel model);
    ~StorageCLI() override;

    void ExecuteCommandLine(const std::string& line) override;
    bool isError() const { return m_words.m_error; }
    bool isInvariant() const { return true; }
    // Puts the devices into display order; a device listed several times keeps every place.
    static void SortDevicesEx(std::vector<DevicePtr>& devices);
    // The instance marked default of the argument's class among the root's direct children, or
    // an empty pointer.
    static CapabilityPtr findDefaultInstanceFor(const std::string& name, const CapabilityPtr& root);

private:
    // A row of the command table (vocabulary.def): its word, the member that runs it (none for a
    // word that runs nothing) and its EnCliCommandFlag bits.
    struct CommandRow {
        const char* word;
        void (StorageCLI::*executor)();
        unsigned flags;
    };
    static const CommandRow sm_commands[];
    // A row of the modify command's keyword table (vocabulary.def): a first parameter and the
    // group that runs for it.
    struct ModifyGroupRow {
        const char* firstParameter;
        void (StorageCLI::*group)();
    };
    static const ModifyGroupRow sm_modifyGroups[];

    void ReInitialize();
    void ParseCommandLine();
    // Resolves and locks the targets of the command, runs it on them and unlocks them again.
    void RunCommand(const CommandRow& command);
    void ExecuteRescanCommand();
    void ExecuteHelpCommand();
    void ExecuteShowCommand();
    void ExecuteShowAllCommand(bool detail);
    void printEach(const std::vector<DevicePtr>& devices, const CShowFlags& flags);
    // The configuration commands.
    void ExecuteCreateCommand();
    // The create parameters checked, then the logical drive made on the first target.
    void CreateLogicalDrive();
    void ExecuteModifyCommand();
    void ExecuteDeleteCommand();
    void ExecuteAddCommand();
    // Spares for the target arrays: added to their present spares, or (replaceMode) in their place.
    void ExecuteAddSpareCommand(bool replaceMode);
    // The spare step of a move (modify drives= spares=) up to its write, taken before the move is
    // sent: the spares that are to replace the target's, checked against the drives it moves onto
    // (those of `onto`), and the failed-spare question asked. False when the command stops there,
    // so that nothing changes; the report is the command's, noted before the move.
    bool ChooseSparesForMove(const DevicePtr& onto, const CCompletionReport& report, CSpareSet& chosen);
    // The remove command as typed: a shrink, or the removal of the spares it names.
    void ExecuteRemoveCommand();
    // The remove command: a shrink when its first word names drives, else spare removal (every
    // spare of the arrays with selectAll).
    void ExecuteRemoveSpareCommand(bool selectAll);
    void ExecuteShrinkArrayCommand();
    // Configures each target controller's unassigned drives and unused space automatically. No
    // command word leads here: the shell's library keeps it for its callers, its tests among them.
    friend class StorageCLITestAccess;
    void ExecuteAutoConfigCommand();

    // The modify command, whose first parameter picks the group that runs.
    // Performs the operation with the pairs on each selected target (a controller's storage system
    // where it has one) until an error is reported; the reader reads what it sets on a target.
    void ProcessOp(const std::string& operationName, CNameValueList pairs, const TargetReader& reader);
    // The last steps of ProcessOp on one device: the checked pairs, but those left "default", become
    // the operation's arguments, and it is performed. A failure tells what changed since `report`
    // was noted, when one is given.
    static void PerformWithPairs(const DevicePtr& device, const std::string& operationName,
                                 const CNameValueList& checked, const CCompletionReport* report = nullptr);
    // Takes the keyword's value out of the parameters, then checks that no other is left and that
    // the first target is of the type; stop is set when a check fails.
    std::string TakeCheckedValue(const char* keyword, const char* targetType, const char* targetMessage, bool& stop);
    // The groups that hand their one setting to ProcessOp: the setting the first parameter names.
    void ModifySetting();
    // The groups of controller settings: a timing value to its handler on each target, the drives'
    // write cache and the redundant controller after their questions.
    typedef void (StorageCLI::*Handler)(const DevicePtr& device, const std::string& value);
    // The setting is the attribute that shows what the handler sets.
    void ModifyWithHandler(const char* keyword, Handler handler, const char* setting);
    void ModifyMNPDelay();
    void ModifyPostPromptTimeout();
    void ModifyDriveWriteCache();
    void ModifyRedundantController();
    // The surface scan: priority, delay and schedule where the first target has a priority, else
    // the delay alone; on each target.
    void ModifySurfaceScan();
    void ModifySurfaceScanPriority();
    void ModifySurfaceScanDelay();
    // Each checks the value, sets one timing value of the controller (through its storage system
    // where it has one) and reports its own errors; the first two answer "?" with the choices.
    void MNPDelay(const DevicePtr& device, const std::string& value);
    void PostPromptTimeout(const DevicePtr& device, const std::string& value);
    void SurfaceScanDelay(const DevicePtr& device, const std::string& value);
    void ModifySSPState();
    void ModifyAccessLists();
    void ModifyHostModeOrConnectionName();
    void ModifyChassisName();
    // drives=: the array moved onto new drives, with spares= second naming its spares.
    void ModifyArrayDrives();
    // spares=: the arrays' whole spare set, or none.
    void ModifyArraySpares();
    void ChangeBoxname(const DevicePtr& device, const std::string& name);
    // The logical-drive groups and the handlers they call for each target.
    // No parameter left over, a logical drive first among the targets, and that drive OK.
    bool isReadyForNewLayout();
    void ModifyMigration();
    void ModifyExtension();
    void ModifyRenumber();
    void ModifyLogicalDriveLabel();
    void ModifyArrayAccelerator();
    void ModifyPreferredSlot();
    void ModifyReenable();
    // Takes the keyword's value and, once the leftover and target checks pass (in the order asked
    // for), hands it to the handler for each selected target; the setting is the attribute that
    // shows what the handler sets.
    typedef void (StorageCLI::*LogicalDriveHandler)(const DevicePtr&, const std::string&);
    void HandEachLogicalDrive(const char* keyword, bool targetCheckFirst, LogicalDriveHandler handler,
                              const char* setting);
    void ChangeArrayAccel(const DevicePtr& device, const std::string& value);
    void ReenableLD(const DevicePtr& device);
    void SetLDLabel(const DevicePtr& device, const std::string& label);
    // The groups that act on drives: erase, stop erase, enable an erased drive, the locator
    // lights, and the checks of a request to fail a drive.
    void ModifyErase();
    void ModifyStopErase();
    void ModifyEnableErasedDrive();
    void ModifyLed();
    void BlinkDevice(const DevicePtr& device, bool on);
    void ModifyFailPhysicalDrive();

    std::string m_commandLine;
    std::string m_arrayWord;
    CCommandWords m_words;
    // The parameters after the command word; executors take out what they use.
    CParamList m_params;
    std::vector<DevicePtr> m_targets;
    std::ostream* m_out;
    CMFacade m_facade;
    CLIPrinter m_printer;
    TargetFilter m_targetFilter;
    // The console's stored target, kept from line to line.
    CImplicitTarget m_implicitTarget;
};

// The devices of the type below the root (itself included), collected in listing order: for
// arrays each followed by its spares; for physical drives the unassigned ones first, then those
// being added to an array, then the data drives.
void DevLister(const DevicePtr& root, const std::string& type, std::vector<DevicePtr>& out);
