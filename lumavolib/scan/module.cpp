#include "scan/module.h"

namespace lumavo {

Module::Module(int index, const LibrarySettings &library, Reporter &reporter)
    : index(index),
      reporter(reporter), protocol{index, job, link, settings, handlers_, parseMutex_, reporter} {
    doc.Bind(index, settings, job, reporter);
    data.Bind(index, doc, settings, job, library, reporter);
    handlers_.Bind(doc, data);
}

Module::~Module() {
    // The worker writes through the link and into the data set, the reader parses into
    // both: both end while everything still stands.
    job.StopFlag = 1;
    worker.Join();
    link.Close();
}

} // namespace lumavo
