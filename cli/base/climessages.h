// Messages that several of the shell's commands and functors report in the same words.
#pragma once

#include <string>

namespace CliMessage {

inline constexpr char notSupported[] =
    "This operation is not supported with the current configuration. Use the \"show\" command on devices to show "
    "additional details about the configuration.";
// The two forms of the remove command.
inline constexpr char removeUsage[] =
    "Expecting \"<target> remove drives=#:#,#:#,... [modifyparitygroups=yes|no]\"\n"
    "          \"<target> remove spares=#:#,#:#,...|all\"";
// What a command reports when its first target is of another kind than it acts on.
inline constexpr char controllerTarget[] = "The specified target must be a controller.";
inline constexpr char sepTarget[] = "The specified target must be a SEP.";
inline constexpr char arrayTarget[] = "The specified target must be an array.";
inline constexpr char logicalDriveTarget[] = "The specified target must be a logicaldrive.";
inline constexpr char oneTargetOnly[] = "Must specify only one device for this operation.";
inline constexpr char incorrectDevice[] = "An incorrect device was specified for this operation. See help for usage.";
// The add command (of drives or of spares) without parameters.
inline constexpr char addUsage[] = "Expecting \"<target> add [param[=value]]\"";
// The question before a change that drops an array's failed spares.
inline constexpr char failedSparesQuestion[] =
    "One or more spare drives are failed. If you continue, the failed spares will be automatically removed from the "
    "array. Continue? (y/n) ";
// Selectors of a controller target given without their value.
inline constexpr char expectingControllerPath[] = "Expecting \"ctrlpath=#:#\"";
inline constexpr char expectingIoBay[] = "Expecting \"iobay=#\"";
inline constexpr char expectingIoChassis[] = "Expecting \"iochassis=#\"";
inline constexpr char expectingIoCabinet[] = "Expecting \"iocabinet=#\"";
inline constexpr char sspNotEnabled[] = "SSP must be enabled in order to perform this operation.";
inline constexpr char operationFailed[] =
    "This command did not complete properly. Please check your configuration for possible hardware or "
    "configuration problems. Use the \"show\" command on devices to show additional details about the "
    "configuration.";

// A controller, or a storage system of the target, that could not be read.
inline std::string communicationError(const std::string& controllerWord) {
    return "An error occurred when communicating to the controller specified by \"" + controllerWord +
           "\". Check hardware and connections.";
}
// A target word the target grammar does not know.
inline std::string invalidTarget(const std::string& word) {
    return "Invalid target syntax. \"" + word + "\" is not a valid target. Type \"help\" for more details.";
}
// A word the command does not expect where it stands.
inline std::string syntaxErrorAt(const std::string& word) { return "Syntax error at \"" + word + "\""; }

}  // namespace CliMessage
