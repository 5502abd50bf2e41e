// One kmrsim process in the soak's COM folder: started with its module on a given port,
// stopped (SIGTERM, then waited for) when the object goes.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace soak {

class SoakSim {
public:
    // False in ok() when it did not print its ready line within 10 s.
    SoakSim(const std::string &comDir, int modulePort, const std::vector<std::string> &args);
    ~SoakSim();
    SoakSim(const SoakSim &) = delete;
    SoakSim &operator=(const SoakSim &) = delete;
    bool ok() const { return ready_; }

private:
    pid_t pid_ = -1;
    int stdoutFd_ = -1;
    bool ready_ = false;
};

} // namespace soak
