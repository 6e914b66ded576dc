// The list of live tweens. Once per frame, after the timers, the core services have it hand on the
// first completed tween: a repeating one starts over, any other leaves the list, announces its
// completion and is deleted when it asks for that. Tweens add themselves to the services' manager; a
// tween that is destroyed leaves every live tween manager, a manager a script made included.
#pragma once

#include <vector>

#include "FacetLifetime.h"

namespace Facet {

class Tween;

class TweenManager {
public:
    TweenManager();
    virtual ~TweenManager();

    void addTween(Tween* tween);
    // Removes every entry of the tween, then deletes it when it is flagged deleteOnComplete.
    void removeTween(Tween* tween);
    // Called by a tween's destructor: every live tween manager removes every entry of the tween.
    static void tweenDestroyed(Tween* tween);
    // Handles at most one completed tween per call; others wait for later frames. A completion
    // listener may delete the manager: the update ends there, and the tween it announced is left as
    // the listener left it.
    void Update();

private:
    std::vector<Tween*> tweens;
    // The tween whose completion is being announced; cleared when that tween leaves during the
    // announcement, so that it is deleted only once.
    Tween* completingTween;
    // The updates in progress; ended first thing in the destructor.
    friend class LifeMark;
    LifeMarks lifeMarks;
};

} // namespace Facet
