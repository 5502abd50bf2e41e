// `kmrsim ctl [--com-dir DIR] [--module-port N] COMMAND...`: sends one request to a running
// simulator's control socket and prints its reply. Exit 0 on "ok", 1 on an "error" reply or
// a usage error, 2 when no simulator answers.
#pragma once

namespace kmrsim {

// argv[0] is the program, argv[1] "ctl".
int runControlClient(int argc, char **argv);

} // namespace kmrsim
