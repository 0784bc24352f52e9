// The show functor: picks the display of each device's kind and composes the listings from
// labelled lines; one functor lives for one show pass and carries its titles from device to device.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "cli/base/cliprinter.h"
#include "cli/model/cmfacade.h"
#include "cli/show/drive_place.h"
#include "core/deviceoperation.h"

extern const std::string CLI_COMMA;
extern const std::string CLI_NULL;
extern const std::string CLI_COLON;

// One labelled line of a display: the label, the attribute shown, the text after the value.
struct ShowLine {
    const char* label;
    const char* name;
    const char* suffix;
};

class CShowOp {
public:
    // The stream is not owned and must outlive the functor. The three break flags record which
    // blank lines of a configuration listing have already been printed (see the members).
    CShowOp(bool detail, std::ostream* out, bool ssp, bool config, bool ldBreakDone = false, bool pdBreakDone = false,
            bool arrayBreakDone = true);

    // Prints the device; never hands out an operation, so the answer is always false.
    bool getDeviceOp(const DevicePtr& device, Common::shared_ptr<Core::DeviceOperation>& operation);
    void operator()(const DevicePtr& device);

    // One labelled value per item of the device's display value; nothing when that is empty.
    void Show(const DevicePtr& device, const char* name, const std::string& label, const std::string& suffix,
              unsigned indent, unsigned width);
    // One labelled line per item of a display value already read; nothing when it is empty.
    void showItems(const std::string& value, const std::string& label, const std::string& suffix, unsigned indent,
                   unsigned width);
    // Each line of the table in turn, at one indent and without filling.
    template <std::size_t N>
    void Show(const DevicePtr& device, const ShowLine (&lines)[N], unsigned indent) {
        for (const ShowLine& line : lines) Show(device, line.name, line.label, line.suffix, indent, 0);
    }
    // The heading of a run of devices under one controller: the title once, then empty.
    std::string controllerTitle(const std::string& title, const DevicePtr& device);
    // That heading for the device's controller. A configuration listing prints none, so it does
    // not work out the controller's name.
    std::string controllerTitleOf(const DevicePtr& device);

    // The heading of a run of drives of one array, or of the unassigned drives; empty while the
    // run goes on.
    std::string arrayTitle(const DevicePtr& device);

    void ShowController(const DevicePtr& device);
    void ShowArray(const DevicePtr& array);
    void ShowLD(const DevicePtr& drive);
    void ShowPD(const DevicePtr& drive);
    // The active and redundant paths of a drive reached through more than one.
    void ShowMultiPaths(const DevicePtr& drive);
    void ShowSEP(const DevicePtr& sep);
    void ShowTD(const DevicePtr& tapeDrive);
    // The presentation state of a storage system's initiators; any other device is refused.
    void ShowSSP(const DevicePtr& storageSystem);

    bool isInvariant() const { return true; }

private:
    // The detail form, section by section in the order it reads.
    void showControllerDetail(const DevicePtr& device);
    void showControllerIdentity(const DevicePtr& device);
    void showControllerState(const DevicePtr& device);
    // The other controllers of its storage system, each by its chassis slot.
    void showRedundantControllers(const DevicePtr& device, const std::vector<DevicePtr>& controllers);
    void showControllerPriorities(const DevicePtr& device);
    void showControllerTuning(const DevicePtr& device);
    void showControllerCache(const DevicePtr& device);
    // The batteries of each controller of the storage system.
    void showBatteries(const std::vector<DevicePtr>& controllers);
    void showHostBusAdapter(const DevicePtr& device);
    void showCablingWarnings(const DevicePtr& device);
    void showControllerSummary(const DevicePtr& device);
    void showLogicalDriveDetail(const DevicePtr& drive, const std::string& status);
    void showMountPoints(const DevicePtr& drive);
    void showDriveGroups(const DevicePtr& drive, const char* type, const char* numberName, const char* label);
    // Show, or, when the value is not known and the device lacks it, the label, the unknown mark
    // and the suffix.
    void ShowOrUnknown(const DevicePtr& drive, bool unknown, const char* name, const std::string& label,
                       const std::string& suffix, unsigned indent, unsigned width);
    void showPhysicalDriveAddress(const DevicePtr& drive, const CDrivePlace& place);
    void showPhysicalDriveDetail(const DevicePtr& drive, const CDrivePlace& place);
    void showPhysicalDriveSummary(const DevicePtr& drive, const CDrivePlace& place);

    CLIPrinter m_printer;
    // The same stream, for the functor a logical drive's display lists its drives with.
    std::ostream* m_out;
    std::string m_lastControllerTitle;
    // The array number of the last array heading, or the unassigned key.
    std::string m_lastArrayTitle;
    bool m_detail;
    bool m_config;
    bool m_ssp;
    // Configuration listing: the blank line ahead of the current array's logical drives is out.
    bool m_ldBreakDone;
    // Configuration listing: the blank line ahead of the current run of physical drives is out.
    bool m_pdBreakDone;
    // Configuration listing: no blank line is due ahead of the next array.
    bool m_arrayBreakDone;
};
