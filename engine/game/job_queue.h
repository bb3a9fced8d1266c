// The job queue through which engine systems could hand work to worker threads. The program
// creates no worker threads, so there is nothing to start or stop and every wait returns at
// once; the calls stay so that the start-up, shut-down and frame orders keep their places.
#pragma once

class CJobQueue {
  public:
    static void init();
    static void kill();
};

// An object that could wait for the jobs it started. It holds no state.
class CJobListener {
  public:
    CJobListener();
    ~CJobListener();
    void waitUntilAllJobsFinished();
};
