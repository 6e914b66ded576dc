#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "FacetEventDispatcher.h"

using Facet::Event;
using Facet::EventDispatcher;
using Facet::EventHandler;

namespace {

// Records every delivery into a shared log and runs an optional action inside handleEvent.
class Recorder : public EventHandler {
public:
    Recorder(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
    void handleEvent(Event* event) override {
        log.push_back(name + ":" + std::to_string(event->getEventCode()));
        lastDispatcher = event->getDispatcher();
        if (action) action(event);
    }
    std::string name;
    std::vector<std::string>& log;
    std::function<void(Event*)> action;
    EventDispatcher* lastDispatcher = nullptr;
};

// Counts its own destruction so tests can tell whether dispatchEvent deleted it.
class CountedEvent : public Event {
public:
    explicit CountedEvent(int* deletions) : deletions(deletions) {}
    ~CountedEvent() override { (*deletions)++; }
    int* deletions;
};

} // namespace

TEST(FacetEventDispatcher, DeliversInRegistrationOrderToMatchingCodesOnly) {
    std::vector<std::string> log;
    Recorder a("a", log), b("b", log), c("c", log);
    EventDispatcher dispatcher;
    dispatcher.addEventListener(&a, 2);
    dispatcher.addEventListener(&b, 3);
    dispatcher.addEventListener(&c, 2);
    dispatcher.addEventListener(&a, 2);

    // A code given to the constructor is overwritten by the dispatch.
    dispatcher.dispatchEvent(new Event(5), 2);
    EXPECT_EQ(log, (std::vector<std::string>{"a:2", "c:2", "a:2"}));
    EXPECT_EQ(a.lastDispatcher, &dispatcher);

    log.clear();
    dispatcher.removeEventListener(&a, 2);
    dispatcher.dispatchEvent(new Event(), 2);
    EXPECT_EQ(log, (std::vector<std::string>{"c:2"}));
}

TEST(FacetEventDispatcher, RemovalKeepsOtherCodesUntilAllHandlersForListener) {
    std::vector<std::string> log;
    Recorder a("a", log), b("b", log);
    EventDispatcher dispatcher;
    dispatcher.addEventListener(&a, 1);
    dispatcher.addEventListener(&b, 1);
    dispatcher.addEventListener(&a, 2);
    dispatcher.removeEventListener(&a, 1);
    ASSERT_EQ(dispatcher.handlerEntries.size(), 2u);
    EXPECT_EQ(dispatcher.handlerEntries[0].handler, &b);
    EXPECT_EQ(dispatcher.handlerEntries[1].eventCode, 2);
    dispatcher.removeAllHandlersForListener(&a);
    ASSERT_EQ(dispatcher.handlerEntries.size(), 1u);
    EXPECT_EQ(dispatcher.handlerEntries[0].handler, &b);
    dispatcher.removeAllHandlers();
    EXPECT_TRUE(dispatcher.handlerEntries.empty());
}

// A listener that leaves during a delivery, by its own hand or another's, in that delivery or in
// one nested inside it, makes no other listener miss the event: every registration still listed is
// reached once, and none that left before its turn is reached.
TEST(FacetEventDispatcher, ListenersThatLeaveDuringADeliveryMakeNoOtherMissIt) {
    struct Case {
        const char* name;
        // What a's handler does on its first call, with a, b, c and a spare listener d.
        std::function<void(EventDispatcher&, Recorder*&, Recorder&, Recorder*&, Recorder&)> act;
        std::vector<std::string> heard;
        std::vector<std::string> heardNext;
    };
    const std::vector<Case> cases = {
        {"a deletes itself",
         [](EventDispatcher&, Recorder*& a, Recorder&, Recorder*&, Recorder&) {
             delete a;
             a = nullptr;
         },
         {"a:1", "b:1", "c:1"},
         {"b:1", "c:1"}},
        {"a removes itself",
         [](EventDispatcher& dispatcher, Recorder*& a, Recorder&, Recorder*&, Recorder&) {
             dispatcher.removeEventListener(a, 1);
         },
         {"a:1", "b:1", "c:1"},
         {"b:1", "c:1"}},
        {"a removes every registration of its own",
         [](EventDispatcher& dispatcher, Recorder*& a, Recorder&, Recorder*&, Recorder&) {
             dispatcher.removeAllHandlersForListener(a);
         },
         {"a:1", "b:1", "c:1"},
         {"b:1", "c:1"}},
        {"a deletes c before its turn",
         [](EventDispatcher&, Recorder*&, Recorder&, Recorder*& c, Recorder&) {
             delete c;
             c = nullptr;
         },
         {"a:1", "b:1"},
         {"a:1", "b:1"}},
        {"a's nested delivery deletes a",
         [](EventDispatcher& dispatcher, Recorder*& a, Recorder&, Recorder*&, Recorder& d) {
             d.action = [&dispatcher, &a](Event*) {
                 delete a;
                 a = nullptr;
             };
             dispatcher.dispatchEvent(new Event(), 2);
         },
         {"a:1", "d:2", "b:1", "c:1"},
         {"b:1", "c:1"}},
    };
    for (const Case& test : cases) {
        std::vector<std::string> log;
        auto* a = new Recorder("a", log);
        Recorder b("b", log);
        auto* c = new Recorder("c", log);
        Recorder d("d", log);
        EventDispatcher dispatcher;
        // The action ends the handler: it may delete a, and with it this function.
        bool acted = false;
        a->action = [&](Event*) {
            if (acted) return;
            acted = true;
            test.act(dispatcher, a, b, c, d);
        };
        dispatcher.addEventListener(a, 1);
        dispatcher.addEventListener(&b, 1);
        dispatcher.addEventListener(c, 1);
        dispatcher.addEventListener(&d, 2);
        dispatcher.dispatchEvent(new Event(), 1);
        EXPECT_EQ(log, test.heard) << test.name;
        log.clear();
        dispatcher.dispatchEvent(new Event(), 1);
        EXPECT_EQ(log, test.heardNext) << test.name;
        delete a;
        delete c;
    }
}

TEST(FacetEventDispatcher, ChangesDuringDeliveryTakeEffectAtOnce) {
    std::vector<std::string> log;
    Recorder a("a", log), late("late", log), b("b", log), c("c", log);
    EventDispatcher dispatcher;
    // a adds a listener for the same code: it hears this very event.
    a.action = [&](Event*) {
        dispatcher.addEventListener(&late, 1);
        a.action = nullptr;
    };
    dispatcher.addEventListener(&a, 1);
    dispatcher.dispatchEvent(new Event(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "late:1"}));

    // b clears every registration: delivery ends after b.
    log.clear();
    EventDispatcher other;
    b.action = [&](Event*) { other.removeAllHandlers(); };
    other.addEventListener(&b, 4);
    other.addEventListener(&c, 4);
    other.dispatchEvent(new Event(), 4);
    EXPECT_EQ(log, (std::vector<std::string>{"b:4"}));
}

TEST(FacetEventDispatcher, DispatchEventDeletesAndNoDeleteKeeps) {
    int deletions = 0;
    EventDispatcher dispatcher;
    CountedEvent* kept = new CountedEvent(&deletions);
    kept->deleteOnDispatch = false;
    // No registrations: the event is still stamped and, under dispatchEvent, deleted.
    dispatcher.dispatchEventNoDelete(kept, 9);
    EXPECT_EQ(kept->getEventCode(), 9);
    EXPECT_EQ(kept->getDispatcher(), &dispatcher);
    dispatcher.__dispatchEvent(kept, 8);
    EXPECT_EQ(kept->getEventCode(), 8);
    EXPECT_EQ(deletions, 0);
    dispatcher.dispatchEvent(kept, 7);
    EXPECT_EQ(deletions, 1);
}

TEST(FacetEvent, DefaultsToPlainEventType) {
    Event event;
    EXPECT_EQ(event.getEventType(), Facet::String("Event"));
    EXPECT_TRUE(event.deleteOnDispatch);
    EXPECT_EQ(Event(5).getEventCode(), 5);
}

TEST(FacetEventDispatcher, ListenerMayDeleteTheDispatcherDeliveringToIt) {
    std::vector<std::string> log;
    Recorder a("a", log), b("b", log), inner("inner", log);
    EventDispatcher* dispatcher = new EventDispatcher();
    // The deletion happens inside a nested delivery on the same dispatcher: both deliveries stop.
    a.action = [&](Event*) { dispatcher->dispatchEvent(new Event(), 2); };
    inner.action = [&](Event*) {
        delete dispatcher;
        dispatcher = nullptr;
    };
    dispatcher->addEventListener(&a, 1);
    dispatcher->addEventListener(&inner, 2);
    dispatcher->addEventListener(&b, 1);
    dispatcher->dispatchEvent(new Event(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "inner:2"}));
    EXPECT_EQ(dispatcher, nullptr);
}

// An event never names a deleted dispatcher: not while it is delivered, once a listener deleted the
// dispatcher, nor after the delivery, nor a copy made during it.
TEST(FacetEvent, NamesNoDeletedDispatcher) {
    std::vector<std::string> log;
    Recorder deleter("deleter", log), copier("copier", log);
    Event kept;
    std::unique_ptr<Event> copy;
    auto* first = new EventDispatcher();
    auto* second = new EventDispatcher();
    deleter.action = [&](Event* event) {
        delete first;
        EXPECT_EQ(event->getDispatcher(), nullptr);
    };
    copier.action = [&](Event* event) { copy = std::make_unique<Event>(*event); };
    first->addEventListener(&deleter, 1);
    second->addEventListener(&copier, 1);
    first->dispatchEventNoDelete(&kept, 1);
    EXPECT_EQ(kept.getDispatcher(), nullptr);
    second->dispatchEventNoDelete(&kept, 1);
    EXPECT_EQ(kept.getDispatcher(), second);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getDispatcher(), second);
    delete second;
    EXPECT_EQ(kept.getDispatcher(), nullptr);
    EXPECT_EQ(copy->getDispatcher(), nullptr);
}

// A listener or a dispatcher may be deleted at any time, in either order: a deleted listener leaves
// every dispatcher that lists it (the others keep their order), and a deleted dispatcher leaves its
// listeners nothing to report to.
TEST(FacetEventDispatcher, ListenersAndDispatchersMayBeDeletedInEitherOrder) {
    std::vector<std::string> log;
    Recorder keep("keep", log);
    auto* gone = new Recorder("gone", log);
    EventDispatcher first, second;
    first.addEventListener(gone, 1);
    first.addEventListener(&keep, 1);
    first.addEventListener(gone, 2);
    second.addEventListener(gone, 1);
    second.addEventListener(gone, 1);
    // A copy takes the registrations, so it lists the listener too.
    auto* copy = new EventDispatcher(first);
    EventDispatcher assigned;
    assigned.addEventListener(&keep, 4);
    assigned = second;
    delete gone;
    for (EventDispatcher* dispatcher : {&first, &second, copy, &assigned})
        for (const Facet::EventEntry& entry : dispatcher->handlerEntries)
            ASSERT_EQ(entry.handler, &keep) << "a deleted listener is still listed";
    EXPECT_EQ(first.handlerEntries.size(), 1u);
    EXPECT_EQ(copy->handlerEntries.size(), 1u);
    EXPECT_TRUE(second.handlerEntries.empty());
    first.dispatchEvent(new Event(), 1);
    second.dispatchEvent(new Event(), 1);
    copy->dispatchEvent(new Event(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"keep:1", "keep:1"}));

    // Dispatchers deleted before their listeners, also ones listening to each other and to themselves.
    auto* listener = new Recorder("listener", log);
    auto* outer = new EventDispatcher();
    auto* inner = new EventDispatcher();
    outer->addEventListener(listener, 1);
    outer->addEventListener(inner, 1);
    inner->addEventListener(outer, 1);
    inner->addEventListener(inner, 2);
    delete copy;
    delete outer;
    inner->dispatchEvent(new Event(), 1);
    ASSERT_EQ(inner->handlerEntries.size(), 1u);
    EXPECT_EQ(inner->handlerEntries[0].handler, inner);
    delete inner;
    delete listener;
}


// One listener of very many dispatchers that come and go in turns, and of some that stay: when it is
// deleted, each dispatcher still alive lists it no more, and none deleted before is touched (ASan
// reports a dispatcher that the listener still took for alive).
TEST(FacetEventDispatcher, AListenerOfManyDispatchersThatComeAndGoLeavesTheLiveOnesOnly) {
    std::vector<std::string> log;
    auto* listener = new Recorder("listener", log);
    std::vector<std::unique_ptr<EventDispatcher>> kept;
    for (int round = 0; round < 50; round++) {
        std::vector<std::unique_ptr<EventDispatcher>> passing;
        for (int i = 0; i < 40; i++) {
            passing.push_back(std::make_unique<EventDispatcher>());
            passing.back()->addEventListener(listener, 1);
        }
        kept.push_back(std::make_unique<EventDispatcher>());
        kept.back()->addEventListener(listener, 1);
        kept.back()->addEventListener(listener, 2);
        // Every other one goes by losing its last registration, the rest by being deleted.
        for (size_t i = 0; i < passing.size(); i += 2) passing[i]->removeEventListener(listener, 1);
    }
    kept.front()->dispatchEvent(new Event(), 2);
    EXPECT_EQ(log, std::vector<std::string>{"listener:2"});
    delete listener;
    for (const std::unique_ptr<EventDispatcher>& dispatcher : kept)
        EXPECT_TRUE(dispatcher->handlerEntries.empty());
}

// Listeners that register again or empty the list during a delivery, as games do: a listener that
// moves itself or another to the back, two that put each other back on every call, one that clears
// the list and registers anew, one that replaces a listener that heard the event by a new one made at
// the same address, one that deletes the dispatcher after removing a listener that heard it (the
// fixture deletes the dispatcher before the listeners as well). None of these deliveries goes on
// forever (past the cap the listeners stop acting, so a delivery that would never end fails instead),
// and the next delivery shows the order they left.
TEST(FacetEventDispatcher, ListenersThatRegisterAgainOrClearTheListDuringADelivery) {
    struct Listeners {
        std::vector<std::string> log;
        Recorder a{"a", log}, b{"b", log}, c{"c", log}, d{"d", log};
        // Storage for a listener made where another one was deleted.
        alignas(Recorder) unsigned char spare[sizeof(Recorder)];
        Recorder* inSpare = nullptr;
        // Deleted before the listeners, as a room's input goes before the automata that listen to it.
        std::unique_ptr<EventDispatcher> dispatcher = std::make_unique<EventDispatcher>();
        bool acting() const { return log.size() < 40; }
        void moveToBack(Recorder* listener, int code = 1) {
            dispatcher->removeEventListener(listener, code);
            dispatcher->addEventListener(listener, code);
        }
        // b in the spare storage, then a; a removes b, which heard the event, deletes it and makes
        // "new" in its place, which registers for each of codes in turn.
        void replaceHeardListener(std::vector<int> codes) {
            inSpare = new (spare) Recorder("b", log);
            dispatcher->addEventListener(inSpare, 1);
            dispatcher->addEventListener(&a, 1);
            a.action = [this, codes](Event*) {
                // Clearing the action destroys this closure: what it holds is taken out first.
                Listeners& l = *this;
                const std::vector<int> registered = codes;
                l.a.action = nullptr;
                l.dispatcher->removeEventListener(l.inSpare, 1);
                l.inSpare->~Recorder();
                l.inSpare = new (l.spare) Recorder("new", l.log);
                for (int code : registered) l.dispatcher->addEventListener(l.inSpare, code);
            };
        }
        ~Listeners() {
            dispatcher.reset();
            if (inSpare) inSpare->~Recorder();
        }
    };
    struct Case {
        const char* name;
        std::function<void(Listeners&)> setUp;
        std::vector<std::string> heard;
        std::vector<std::string> heardNext;
    };
    const std::vector<Case> cases = {
        {"a alone moves itself to the back on every call",
         [](Listeners& l) {
             l.dispatcher->addEventListener(&l.a, 1);
             l.a.action = [&l](Event*) {
                 if (l.acting()) l.moveToBack(&l.a);
             };
         },
         {"a:1"},
         {"a:1"}},
        {"a moves itself to the back on every call",
         [](Listeners& l) {
             for (Recorder* r : {&l.a, &l.b}) l.dispatcher->addEventListener(r, 1);
             l.a.action = [&l](Event*) {
                 if (l.acting()) l.moveToBack(&l.a);
             };
         },
         {"a:1", "b:1"},
         {"b:1", "a:1"}},
        {"b moves a, which heard the event, to the back",
         [](Listeners& l) {
             for (Recorder* r : {&l.a, &l.b}) l.dispatcher->addEventListener(r, 1);
             l.b.action = [&l](Event*) {
                 if (l.acting()) l.moveToBack(&l.a);
             };
         },
         {"a:1", "b:1"},
         {"b:1", "a:1"}},
        {"a and b move each other to the back on every call",
         [](Listeners& l) {
             for (Recorder* r : {&l.a, &l.b}) l.dispatcher->addEventListener(r, 1);
             l.a.action = [&l](Event*) {
                 if (l.acting()) l.moveToBack(&l.b);
             };
             l.b.action = [&l](Event*) {
                 if (l.acting()) l.moveToBack(&l.a);
             };
         },
         {"a:1", "b:1"},
         {"b:1", "a:1"}},
        {"a moves c to the back before its turn",
         [](Listeners& l) {
             for (Recorder* r : {&l.a, &l.b, &l.c}) l.dispatcher->addEventListener(r, 1);
             l.a.action = [&l](Event*) {
                 if (l.acting()) l.moveToBack(&l.c);
             };
         },
         {"a:1", "b:1", "c:1"},
         {"a:1", "b:1", "c:1"}},
        {"a registers itself once more on every call",
         [](Listeners& l) {
             for (Recorder* r : {&l.a, &l.b}) l.dispatcher->addEventListener(r, 1);
             l.a.action = [&l](Event*) {
                 if (l.acting()) l.dispatcher->addEventListener(&l.a, 1);
             };
         },
         {"a:1", "b:1"},
         {"a:1", "b:1", "a:1"}},
        {"a empties the list and registers b and d",
         [](Listeners& l) {
             for (Recorder* r : {&l.a, &l.b, &l.c}) l.dispatcher->addEventListener(r, 1);
             l.a.action = [&l](Event*) {
                 l.a.action = nullptr;
                 l.dispatcher->removeAllHandlers();
                 l.dispatcher->addEventListener(&l.b, 1);
                 l.dispatcher->addEventListener(&l.d, 1);
             };
         },
         {"a:1"},
         {"b:1", "d:1"}},
        {"a delivery nested in a's empties the list and registers b",
         [](Listeners& l) {
             l.dispatcher->addEventListener(&l.a, 1);
             l.dispatcher->addEventListener(&l.d, 2);
             l.dispatcher->addEventListener(&l.b, 1);
             l.a.action = [&l](Event*) {
                 l.a.action = nullptr;
                 l.dispatcher->dispatchEvent(new Event(), 2);
             };
             l.d.action = [&l](Event*) {
                 l.dispatcher->removeAllHandlers();
                 l.dispatcher->addEventListener(&l.b, 1);
             };
         },
         {"a:1", "d:2"},
         {"b:1"}},
        {"a removes b, which heard the event, and makes a new listener in its place",
         [](Listeners& l) { l.replaceHeardListener({1}); },
         {"b:1", "a:1", "new:1"},
         {"a:1", "new:1"}},
        // Listed already when it registers for the event, the new listener makes the delivery look up
        // who heard it: the deleted one must not count.
        {"a removes b, which heard the event, and makes a new listener in its place that listens to "
         "another code first",
         [](Listeners& l) { l.replaceHeardListener({2, 1}); },
         {"b:1", "a:1", "new:1"},
         {"a:1", "new:1"}},
        // ASan reports a listener that still takes the deleted dispatcher for one that lists it.
        {"a removes b, which heard the event, and deletes the dispatcher",
         [](Listeners& l) {
             for (Recorder* r : {&l.b, &l.a}) l.dispatcher->addEventListener(r, 1);
             l.a.action = [&l](Event*) {
                 l.dispatcher->removeEventListener(&l.b, 1);
                 l.dispatcher.reset();
             };
         },
         {"b:1", "a:1"},
         {}},
    };
    for (const Case& test : cases) {
        Listeners l;
        test.setUp(l);
        l.dispatcher->dispatchEvent(new Event(), 1);
        EXPECT_EQ(l.log, test.heard) << test.name;
        l.log.clear();
        if (l.dispatcher) l.dispatcher->dispatchEvent(new Event(), 1);
        EXPECT_EQ(l.log, test.heardNext) << test.name;
    }
}

namespace {

class Counter : public EventHandler {
public:
    void handleEvent(Event*) override { heard++; }
    int heard = 0;
};

// Registers every one of the spawned for the event it hears, as a spawner whose spawned objects
// listen to the same event.
class Spawner : public EventHandler {
public:
    explicit Spawner(std::vector<Counter>& spawned) : spawned(spawned) {}
    void handleEvent(Event* event) override {
        for (Counter& counter : spawned)
            event->getDispatcher()->addEventListener(&counter, event->getEventCode());
    }
    std::vector<Counter>& spawned;
};

double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// Listeners registered during a delivery for the code being delivered each hear it, at about the cost
// of the same registrations made before it. A check per registration against the list before it makes
// the delivery hundreds of times slower at this size; the best of three runs or more keeps a busy
// machine out of the figures.
TEST(FacetEventDispatcher, ListenersAddedDuringADeliveryCostAboutWhatTheyCostBeforeIt) {
    std::vector<Counter> listeners(20000);
    Spawner spawner(listeners);
    auto before = [&] {
        EventDispatcher dispatcher;
        for (Counter& listener : listeners) dispatcher.addEventListener(&listener, 1);
        dispatcher.dispatchEvent(new Event(), 1);
    };
    auto during = [&] {
        EventDispatcher dispatcher;
        dispatcher.addEventListener(&spawner, 1);
        dispatcher.dispatchEvent(new Event(), 1);
    };
    double beforeSeconds = 1e9, duringSeconds = 1e9;
    int runs = 0;
    for (; runs < 10 && (runs < 3 || duringSeconds >= 5 * beforeSeconds); runs++) {
        beforeSeconds = std::min(beforeSeconds, secondsOf(before));
        duringSeconds = std::min(duringSeconds, secondsOf(during));
    }
    EXPECT_LT(duringSeconds, 5 * beforeSeconds)
        << beforeSeconds << " s before, " << duringSeconds << " s during";
    for (const Counter& listener : listeners) ASSERT_EQ(listener.heard, 2 * runs);
}
