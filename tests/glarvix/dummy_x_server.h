#pragma once

#include <sys/types.h>

#include <string>

// An X server without screen hardware whose video modes can be switched, started on a
// display number it picks itself, with its log and configuration directory in a temporary
// folder. Stopped by its process id on destruction, or when this process dies.
class DummyXServer {
public:
    explicit DummyXServer(const std::string& configPath);
    ~DummyXServer();
    DummyXServer(const DummyXServer&) = delete;
    DummyXServer& operator=(const DummyXServer&) = delete;

    const std::string& display() const { return display_; }
    const std::string& folder() const { return folder_; }

private:
    void stop();
    std::string logTail() const;

    pid_t pid_ = -1;
    std::string folder_;
    std::string display_;
};
