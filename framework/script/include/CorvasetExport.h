/*
 * Keeps marked classes and functions exported even when symbols default to hidden.
 */
#pragma once
#if defined(CORVASET_BUILD)
#define CORVASET_API __attribute__((visibility("default")))
#else
#define CORVASET_API __attribute__((visibility("default")))
#endif
