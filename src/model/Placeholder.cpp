// Replaced by the vehicle classes.
