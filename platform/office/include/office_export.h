/*
 * Gives OFFICE_API default symbol visibility under OFFICE_BUILD, and nothing otherwise.
 */
#pragma once
#if defined(OFFICE_BUILD)
#define OFFICE_API __attribute__((visibility("default")))
#else
#define OFFICE_API
#endif
