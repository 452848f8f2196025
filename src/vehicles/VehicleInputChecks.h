#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

// The plausibility checks of the vehicle editor, on the values of its fields
// and which of them are shown; the first failing check is reported.
namespace VehicleInputChecks {

enum class FieldKind { General, AxLoad, PinLoad, Measure, AxDistance };

struct FieldRef {
    FieldKind kind;
    int index;
    bool operator==(const FieldRef&) const = default;
};

struct Input {
    int type = 0;
    QString name;
    QString code;
    std::array<std::int32_t, 7> axLoads{};
    std::array<bool, 7> axLoadShown{};
    std::array<std::int32_t, 2> pinLoads{};
    std::array<bool, 2> pinShown{};
    std::array<std::int32_t, 10> measures{};
    std::array<bool, 10> measureShown{};
    std::array<std::int32_t, 15> distances{};
    std::array<bool, 15> distanceShown{};

    // The fields the editor shows for the type with nf + nr axles.
    static Input ForType(int type, int nf, int nr);
};

struct Failure {
    int tab;
    std::optional<FieldRef> focus;   // nothing: the focus stays where it is
    int titleId;
    int textId;
};

// True when a stored vehicle other than the one edited has the code (given
// trimmed).
using CodeInUse = std::function<bool(const QString& code)>;

std::optional<Failure> Validate(const Input& input, const CodeInUse& codeInUse);

}  // namespace VehicleInputChecks
