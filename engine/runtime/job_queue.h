// The job queue through which engine systems could hand work to worker threads. No worker
// threads exist on this console, so there is nothing to start or stop and every wait returns
// at once.
#pragma once

class CJobQueue {
  public:
    static void init();
    static void kill();
};

class CJobListener {
  public:
    void waitUntilAllJobsFinished();
};
