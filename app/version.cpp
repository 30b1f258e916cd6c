// The version this build reports as its own.
extern const char kLocalVersion[] = "1.0";
