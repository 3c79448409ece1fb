# make asan: AddressSanitizer and UBSan over the kernel, the module and the tests.
option(QV_SANITIZE "Build with AddressSanitizer and UBSan" OFF)
if(QV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # GCC 12 reports false maybe-uninitialized warnings inside instrumented
  # standard-library code (std::regex, std::function); the release build keeps it.
  add_compile_options(-Wno-maybe-uninitialized)
endif()

# make tsan: ThreadSanitizer over the kernel and its tests (the lock stress tests).
option(QV_TSAN "Build with ThreadSanitizer" OFF)
if(QV_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Assertions check internal invariants (the interpreter lock held, a value's
# kind): the sanitizer lane keeps them, the release build compiles them out.
if(NOT QV_SANITIZE AND NOT QV_TSAN AND CMAKE_BUILD_TYPE STREQUAL "Release")
  add_compile_definitions(NDEBUG)
endif()
