// Target resolution: the target words of a command line turned into devices of the discovered
// tree (controllers, then arrays, logical drives, physical drives, SEPs or tape drives), with
// the refusal of locked and firmware-refused controllers, and the storage-system locks taken and
// released around a command.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/base/cliprinter.h"
#include "cli/model/cmfacade.h"
#include "core/devicefinder.h"

class TargetFilter {
public:
    // What the filter reads the device tree through: the root the searches start at (the
    // process-wide root, created and first discovered on demand), and the re-read of a device
    // from the hardware (its cached answers discarded, then re-enumerated as the predicate
    // allows): the command line's reading of its targets counts as read afresh, the re-read of a
    // storage system for its lock state does not.
    typedef std::function<Core::OperationReturnList(const DevicePtr&, const Core::Device::ReenumeratePredicate&)>
        Reread;
    struct DeviceModel {
        std::function<DevicePtr(bool)> root;
        Reread reread;
        Reread readAfresh;
    };
    static DeviceModel processModel();

    explicit TargetFilter(std::ostream* stream);
    TargetFilter(std::ostream* stream, DeviceModel model);
    // A copy re-enumerates the whole device tree; an assignment does not.
    TargetFilter(const TargetFilter& other);
    TargetFilter& operator=(const TargetFilter& other);
    // Releases every storage-system lock it still records.
    ~TargetFilter();

    // One resolution of the target words of the text (the words before the first command word);
    // the range seeds the result. Faults are reported through CError.
    template <class Iterator>
    void input(const std::string& targetText, Iterator first, Iterator last, bool quiet, bool lockControllers) {
        m_lockControllers = lockControllers;
        m_targetText = targetText;
        m_targets.clear();
        for (Iterator it = first; it != last; ++it) m_targets.push_back(*it);
        if (quiet) m_printer.disable();
        process();
        m_printer.enable();
    }
    // Appends the selected devices, in order.
    template <class Container>
    void output(Container* out) const {
        for (const DevicePtr& device : m_targets) out->push_back(device);
    }

    // The controller word of the last resolution, as typed ("slot=4").
    const std::string& controllerWord() const { return m_controllerWord; }
    // The array word of the last "all" physical-drive selection (empty outside an array).
    const std::string& arrayWord() const { return m_arrayWord; }
    // The controllers the last resolution selected, in selection order.
    const std::vector<DevicePtr>& controllers() const { return m_controllers; }
    // True when the last resolution selected nothing because candidates failed the firmware check.
    bool refusedEverything() const { return m_firmwareRefused && m_targets.empty(); }

    // True when the controller's storage system is held by another instance.
    bool isLocked(DevicePtr controller);
    // Locks the storage system of every selected controller; reports each refusal.
    void LockSelectedControllers();
    // Releases every lock this filter took, also those its probes took for candidates that were
    // not selected; reports each failure.
    void UnlockSelectedControllers();
    // Re-enumerates the whole device tree from its root, from the hardware after a change and from
    // the command cache when nothing may have changed since it was read; nothing while no root exists.
    void Rescan(bool afterChange = true);
    // Re-reads the device from the hardware with every phase allowed; for a line that only reads,
    // without the write operations it does not use.
    Core::OperationReturnList refresh(const DevicePtr& device) const;
    // False, with the reason on the console, for a controller that must not be used.
    bool isFirmwareOK(DevicePtr controller);

    bool isInvariant() const { return true; }

private:
    void process();
    void LoadTargetList(Core::DeviceFinder& finder, bool reread);
    bool processCtrlList(const std::string& selector);
    // Whether a selected controller belongs to a storage system that none of its paths reaches
    // through an active controller.
    bool selectsABoxWithoutAnActivePath() const;
    // Every controller, each read again; false, reported, when one a writing command needs was
    // not identified.
    bool selectAllControllers();
    // The controllers whose attribute holds the value, each read again.
    void selectByControllerValue(const char* name, const std::string& value);
    void selectByChassisName(const std::string& value);
    bool selectByControllerPath(const std::string& word, const std::string& value);
    void selectByChassisSerialNumber(const std::string& value);
    void selectByIpf();
    void processArray(const std::string* word, const std::string* last);
    bool processLDList(const std::string& word);
    bool processPDList(const std::string& word, const std::string& arrayWord);
    // Every physical drive below the search root: outside an array the spares, the transient
    // data drives, the unassigned and the data drives, in that order; in one, those of the array.
    void selectAllDrives(const DevicePtr& searchRoot, const std::string& arrayWord);
    void SetPDTargetDevice(const std::string& label);
    bool processSEPList(const std::string& word);
    bool processTDList(const std::string& word);
    // Takes the storage system's lock; true when this instance holds it afterwards.
    bool lockStorageSystem(const DevicePtr& storageSystem);
    // Releases one lock; a failed release says whether the command before it had completed.
    void release(const DevicePtr& storageSystem, bool commandCompleted);
    DevicePtr root() const;

    std::string m_arrayWord;
    std::vector<std::string> m_targetWords;
    std::vector<DevicePtr> m_targets;
    std::vector<DevicePtr> m_controllers;
    std::vector<DevicePtr> m_lockedStorageSystems;
    // Storage systems that a probe of a candidate left locked by this instance.
    std::vector<DevicePtr> m_probedStorageSystems;
    std::string m_controllerWord;
    std::string m_targetText;
    CLIPrinter m_printer;
    std::ostream* m_stream;
    DeviceModel m_model;
    bool m_lockControllers;
    bool m_firmwareRefused;
};

namespace CLI_HELPERS {
// True for the passive member of a redundant pair of controllers, which target resolution leaves
// out of the controllers it lists.
bool isRedundantStandby(Common::shared_ptr<Core::Device> controller);
}  // namespace CLI_HELPERS
