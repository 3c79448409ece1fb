# Warnings are errors in CI (QV_WERROR=ON).
option(QV_WERROR "Treat warnings as errors" OFF)

function(qv_target_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wconversion)
  if(QV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# The kernel reproduces a fixed order of floating-point operations: no
# contraction into fused multiply-adds, no fast-math, no host-specific tuning.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -ffp-contract=off" CACHE STRING "" FORCE)
add_compile_options(-ffp-contract=off)
