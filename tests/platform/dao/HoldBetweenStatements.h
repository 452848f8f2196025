#pragma once

#include <functional>
#include <utility>

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

// Another workstation takes the database exactly between two statements of
// a session: right after the session's next statement that ends outside a
// transaction, before whatever the session reads or writes next. Only the
// connections made by the opening passed to watch() are watched.
class HoldBetweenStatements {
public:
    HoldBetweenStatements() = default;
    ~HoldBetweenStatements() {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(watchConnection));
        if (watching == this)
            watching = nullptr;
    }
    HoldBetweenStatements(const HoldBetweenStatements&) = delete;
    HoldBetweenStatements& operator=(const HoldBetweenStatements&) = delete;

    template <typename Open>
    auto watch(Open open) {
        watching = this;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(watchConnection));
        struct Stop {
            ~Stop() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(watchConnection)); }
        } stop;
        return open();
    }

    // `hold` runs once, after the next such statement.
    void holdAfterNextStatement(std::function<void()> hold) {
        hold_ = std::move(hold);
        fired_ = false;
    }
    bool fired() const { return fired_; }

private:
    static inline HoldBetweenStatements* watching = nullptr;

    static int watchConnection(sqlite3* db, char**, const sqlite3_api_routines*) {
        sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, statementEnded, watching);
        return SQLITE_OK;
    }

    static int statementEnded(unsigned, void* context, void* statement, void*) {
        auto* self = static_cast<HoldBetweenStatements*>(context);
        if (!self || watching != self || !self->hold_)
            return 0;
        if (sqlite3_get_autocommit(sqlite3_db_handle(static_cast<sqlite3_stmt*>(statement))) == 0)
            return 0;
        const std::function<void()> hold = std::exchange(self->hold_, nullptr);
        try {
            hold();
            self->fired_ = true;
        } catch (...) {
            // Not fired: the test sees it.
        }
        return 0;
    }

    std::function<void()> hold_;
    bool fired_ = false;
};
