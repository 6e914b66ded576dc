/*
 * Keeps one manager's list of tweens and, on each Update, hands on the first completed one. Every
 * manager enters a shared live set when it is built and leaves it when destroyed, so a destroyed
 * tween can be taken out of all managers at once.
 */
#include "FacetTweenManager.h"

#include <algorithm>

#include "FacetLifetime.h"
#include "FacetTween.h"

namespace Facet {

TweenManager::TweenManager() : completingTween(nullptr) {
    LiveObjects<TweenManager>::enter(this);
}

TweenManager::~TweenManager() {
    lifeMarks.objectDeleted();
    LiveObjects<TweenManager>::leave(this);
}

void TweenManager::tweenDestroyed(Tween* tween) {
    for (TweenManager* manager : LiveObjects<TweenManager>::all()) manager->removeTween(tween);
}

void TweenManager::addTween(Tween* tween) {
    tweens.push_back(tween);
}

void TweenManager::removeTween(Tween* tween) {
    tweens.erase(std::remove(tweens.begin(), tweens.end(), tween), tweens.end());
    if (tween == completingTween) completingTween = nullptr;
    if (tween->deleteOnComplete) delete tween;
}

void TweenManager::Update() {
    for (size_t i = 0; i < tweens.size(); i++) {
        Tween* tween = tweens[i];
        // Tweens still running are passed over, so only the earliest completed entry is handled.
        if (!tween->isComplete()) continue;
        if (tween->repeat) {
            // A repeating tween keeps its entry and starts over, and that ends this update just as
            // a completion does.
            tween->Reset();
            return;
        }
        // The tween leaves the list before listeners run, so one that re-adds it gets a fresh
        // entry.
        tweens.erase(tweens.begin() + static_cast<std::ptrdiff_t>(i));
        completingTween = tween;
        LifeMark self(this);
        tween->doOnComplete();
        // This is checked before completingTween is read, since that is a member of a manager that
        // may be gone.
        if (!self.alive) return;
        // A listener may have deleted or removed the tween; then it is no longer ours to delete.
        bool stillOurs = completingTween == tween;
        completingTween = nullptr;
        if (stillOurs && tween->deleteOnComplete) delete tween;
        return;
    }
}

} // namespace Facet
