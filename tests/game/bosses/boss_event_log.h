// Every event the bus delivers while the log lives, in order; events of the vetoed types are
// refused for every listener and kept apart.
#pragma once

#include "game/core/velbin_events.h"

#include <algorithm>
#include <vector>

class CBossEventLog : public VelbinEventListener {
  public:
    void doEvent(const VelbinEvent& ev) override { mEvents.push_back(ev); }
    bool allowEvent(const VelbinEvent& ev) override {
        if (std::find(mVetoed.begin(), mVetoed.end(), ev.type) == mVetoed.end()) {
            return true;
        }
        mRefused.push_back(ev);
        return false;
    }
    // The delivered events of one type.
    std::vector<VelbinEvent> ofType(int type) const {
        std::vector<VelbinEvent> out;
        std::copy_if(mEvents.begin(), mEvents.end(), std::back_inserter(out),
                     [type](const VelbinEvent& ev) { return ev.type == type; });
        return out;
    }

    std::vector<VelbinEvent> mEvents;
    std::vector<int> mVetoed;
    std::vector<VelbinEvent> mRefused;
};
