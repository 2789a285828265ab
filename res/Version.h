/* The plug-in's version, in one place. */
#define QV_VERSION_NUMBERS 1,6,0,4
#define QV_VERSION_TEXT "1.6.0.4"
