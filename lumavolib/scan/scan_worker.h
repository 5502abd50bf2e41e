// The scan worker: one thread per running scan on a module, driving the sweep and fetching
// its data block by block.
#pragma once

namespace lumavo {

class Module;

// Starts the module's worker for the JobKind already set. True when it runs (or a worker
// of the module was still running and carries on), false when no thread could be started.
bool StartWorker(Module &module);

// Tells the module's worker to stop and gives it a short grace time; one that has ended is
// joined, one that has not is forgotten (the module's values are no longer its to write;
// the next start or the teardown joins it). True when one was forgotten.
bool StopWorker(Module &module);

// Lets a worker that has ended (or was forgotten by a stop) finish before a new job's
// values are written, so that it can never write into the new job.
void SettlePreviousWorker(Module &module);

// The sequences the worker runs; true on success. Exposed for tests. A block is taken
// only as the answer to its own request (the channel's word, 1 up to the requested number
// of samples, begun after the request went out); a lost, empty or foreign answer is asked
// for again a bounded number of times, then the job fails as a bad reply (-11).
bool RunFullScan(Module &module);
bool RunSingleChannelScan(Module &module, int channel);

} // namespace lumavo
