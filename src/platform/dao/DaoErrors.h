#pragma once

#include <cstdint>

// Engine error numbers. Callers test some of them by number (3024, 3022,
// 3260, 3167); the others carry a clear description for the general message.
namespace dao {

enum DaoError : std::int32_t {
    kErrNoCurrentRecord = 3021,        // no current row (BOF, EOF, or after Delete)
    kErrDuplicateKey = 3022,           // duplicate value in a unique index
    kErrFileNotFound = 3024,           // database file not found
    kErrNotEditing = 3020,             // Update/CancelUpdate without AddNew or Edit
    kErrReadOnly = 3027,               // record set or database is read-only
    kErrBadPassword = 3031,            // wrong password, or none set up
    kErrFileInUse = 3045,              // held exclusively by another user
    kErrCannotOpen = 3051,             // no permission to open the file
    kErrTooFewParameters = 3061,       // a query parameter was not given a value
    kErrSyntaxInCriteria = 3077,       // a find criterion that cannot be read
    kErrNoSuchSource = 3078,           // no table or query of that name
    kErrRecordDeleted = 3167,          // row deleted by another user
    kErrFieldTooSmall = 3163,          // text longer than the column
    kErrCouldNotUpdateLocked = 3218,   // the file stayed busy too long
    kErrRecordLocked = 3260,           // row locked by another user
    kErrItemNotFound = 3265,           // no column or parameter of that name
    kErrDatabaseExists = 3204,         // a new database file would replace one
    kErrDatabaseDamaged = 3343,        // not a database of ours, or damaged
    kErrNumericOverflow = 3349,        // number outside the column's range
    kErrObjectClosed = 3420,           // record set or database already closed
    kErrTypeConversion = 3421,         // value of the wrong type for the column
    kErrEngine = 3049,                 // any other failure of the engine
};

}  // namespace dao
