// The read of an array controller: identity and limits, serial numbers and redundancy, the
// array accelerator, parameters, surface scan and MNP, and the controller's status.
#pragma once

#include <cstdint>

#include "commands/structures/cache_nvram_event_structures.h"
#include "commands/structures/controller_identity_structures.h"
#include "commands/structures/controller_parameter_structures.h"
#include "commands/structures/drive_monitoring_structures.h"
#include "commands/structures/surface_maintenance_structures.h"
#include "common/ctlcopyptr.h"
#include "core/namedoperation.h"
#include "schema/storagemodnames.h"
#include "schema/visitors.h"

namespace Operations {

class VisitReads;

// Performed on every controller by re-enumeration. A command that fails stops the read, and the
// controller then shows a communication error; one the controller refused or answered at the
// wrong length under an outcome of its own name only leaves out what it gives (the identity, from
// which the rest is composed, excepted). The publishing steps that take a Core::Device are shared
// with the storage-system read.
class ReadArrayControllerInfo
    : public Schema::VisitorArrayController,
      public Core::CapabilityPublisher,
      public Core::NamedOperation<Interface::StorageMod::ArrayController::OPERATION_READ_ARRAY_CONTROLLER_INFO,
                                  Core::DeviceOperation::TYPE_READ>,
      public Core::PrivateAttributePublisher {
public:
    // Limits and defaults of the controller settings.
    static const uint8_t POST_PROMPT_TIMEOUT_MIN;
    static const uint8_t POST_PROMPT_TIMEOUT_MAX;
    static const uint8_t POST_PROMPT_TIMEOUT_DEFAULT;
    static const uint16_t MNP_DEFAULT;
    static const uint8_t SURFACE_ANALYSIS_DEFAULT;
    // The highest configuration-software version whose logical drives this program may change.
    static const uint8_t MAX_CONFIG_MOD_MAJOR_VERSION;

    ReadArrayControllerInfo();
    ~ReadArrayControllerInfo() override;

    Core::OperationReturn visit(Schema::ArrayController& controller) override;
    // The RAID levels and stripe sizes of a controller that no storage system holds; an empty
    // tree for one inside a storage system (that one's read answers it).
    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;

    // False, with the controller marked, when a configured logical drive was written by newer
    // configuration software; `count` is the controller's configured logical-drive count.
    bool checkConfigModMajorVersionInfo(Schema::ArrayController& controller, unsigned short count);
    // False, with the controller marked, when a host adapter on a path to the controller's
    // SCSI-attached storage system has no access id.
    bool checkHBAAccessID(Schema::ArrayController& controller);

    void publishIdentifyInfo(Schema::ArrayController& controller,
                             const Common::copy_ptr<_IDENTIFY_CONTROLLER>& identify);
    void publishStorageSystemInfo(Schema::ArrayController& controller,
                                  const Common::copy_ptr<_SUBSYSTEM_PARAMETERS>& subsystem);
    void publishRedundantControllerParameters(Schema::ArrayController& controller,
                                              const Common::copy_ptr<_REDUNDANT_CONTROLLER_PARAMETERS>& redundant);
    void publishAcceleratorInfo(Schema::ArrayController& controller,
                                const Common::copy_ptr<_CACHE_CONFIG_STATUS>& cache,
                                const Common::copy_ptr<_IDENTIFY_CONTROLLER>& identify);
    void publishCacheSizeInfo(Schema::ArrayController& controller, const Common::copy_ptr<_CACHE_CONFIG_STATUS>& cache,
                              const Common::copy_ptr<_IDENTIFY_CONTROLLER>& identify);

    static void publishCacheRatioInfo(Core::Device& device, const Common::copy_ptr<_IDENTIFY_CONTROLLER>& identify,
                                      const Common::copy_ptr<_CACHE_CONFIG_STATUS>& cache);
    // `productId` is the inquiry product identification of the storage system published on, or empty.
    static void publishParameterInfo(Core::Device& device, const Common::copy_ptr<_IDENTIFY_CONTROLLER>& identify,
                                     const Common::copy_ptr<_CONTROLLER_PARAMETERS>& parameters,
                                     const Common::string& productId);
    static void publishSurfaceStatusInfo(Core::Device& device, const Common::copy_ptr<_IDENTIFY_CONTROLLER>& identify,
                                         const Common::copy_ptr<_SURFACE_STATUS>& surface);
    static void publishMNPStatusInfo(Core::Device& device, const Common::copy_ptr<_IDENTIFY_CONTROLLER>& identify,
                                     const Common::copy_ptr<_MNP_STATUS>& mnp);

    // What each reading above gives, left unknown when its read failed while the visit went on:
    // the device is then shown, and an earlier reading's values are not this reading's. The
    // serial numbers, port name and count of the subsystem read are the controller's identity,
    // by which the next command line finds it, and are kept.
    static void forgetRedundantControllerParameters(Core::Device& controller);
    static void forgetAcceleratorInfo(Core::Device& controller);
    static void forgetCacheRatioInfo(Core::Device& device);
    static void forgetParameterInfo(Core::Device& device);
    static void forgetSurfaceStatusInfo(Core::Device& device);
    static void forgetMNPStatusInfo(Core::Device& device);

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

private:
    // The reads composed with the identity: serial numbers, redundancy, cache, settings, surface
    // scan and MNP.
    void readSettings(Schema::ArrayController& controller, const Common::copy_ptr<_IDENTIFY_CONTROLLER>& identify,
                      VisitReads& reads);
};

// The state of the batteries of one cache record: empty when it has none or no board.
Common::string getBatteryStatus(Schema::ArrayController& controller,
                                const Common::copy_ptr<_CACHE_CONFIG_STATUS>& cache);

}  // namespace Operations
