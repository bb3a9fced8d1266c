// The job queue (see job_queue.h).
#include "engine/runtime/job_queue.h"

void CJobQueue::init() {}
void CJobQueue::kill() {}
void CJobListener::waitUntilAllJobsFinished() {}
