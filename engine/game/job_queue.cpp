// The job queue (see job_queue.h): no worker threads, so nothing waits.
#include "engine/game/job_queue.h"

void CJobQueue::init() {}
void CJobQueue::kill() {}
CJobListener::CJobListener() {}
CJobListener::~CJobListener() {}
void CJobListener::waitUntilAllJobsFinished() {}
