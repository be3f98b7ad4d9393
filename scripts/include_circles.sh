#!/usr/bin/env bash
# Prints the include circles of the viewer (vistrel/): the strongly connected components
# of its include graph, where a module is a header with the source of the same name
# beside it, and module A leans on module B when A's header or source includes B's
# header. Every component of more than one module is printed with its size and members,
# largest first. Exits non-zero when one holds more modules than the limit: a circle
# that large means a change to any of its headers rebuilds all of them, and none of its
# modules can be understood or tested without the others. ./test.sh runs it.
#   scripts/include_circles.sh [--limit N] [FOLDER]   (defaults: 5, vistrel)
set -euo pipefail
cd "$(dirname "$0")/.."

limit=5
folder=vistrel
while [ $# -gt 0 ]; do
  case $1 in
    --limit)
      limit=$2
      shift 2
      ;;
    *)
      folder=$1
      shift
      ;;
  esac
done

# Outside a repository there is no list of files to read.
git rev-parse --git-dir >/dev/null 2>&1 || exit 0

# Tracked files and new ones not yet added, as the other checks read them; a file
# deleted but not yet committed is left out.
git ls-files -z --cached --others --exclude-standard -- "$folder/*.h" "$folder/*.cpp" |
  perl -0 -e '
use strict;
use warnings;
my ($folder, $limit) = @ARGV;
my %module_of_header;
my %files_of;
my @files = grep { -f } map { chomp; $_ } <STDIN>;
for my $file (@files) {
  (my $module = $file) =~ s/\.(h|cpp)$//;
  push @{$files_of{$module}}, $file;
  $module_of_header{$file} = $module if $file =~ /\.h$/;
}
# An include names a header beside the file or under the folder (the include root of
# every viewer library); headers of other libraries are no modules here.
my %edges;
for my $module (sort keys %files_of) {
  $edges{$module} = {};
  for my $file (@{$files_of{$module}}) {
    local $/ = "\n";
    open(my $in, "<", $file) or die "include_circles: cannot read $file: $!\n";
    (my $dir = $file) =~ s{/[^/]*$}{};
    while (my $line = <$in>) {
      next unless $line =~ /^\s*#\s*include\s*"([^"]+)"/;
      my $name = $1;
      my $target = $module_of_header{"$dir/$name"} // $module_of_header{"$folder/$name"};
      $edges{$module}{$target} = 1 if defined $target && $target ne $module;
    }
    close $in;
  }
}
# Tarjan'"'"'s components, iterative so that a deep chain of includes cannot overflow.
my (%index, %low, %on_stack, @stack, @components);
my $next = 0;
for my $root (sort keys %edges) {
  next if exists $index{$root};
  my @work = ([$root, [sort keys %{$edges{$root}}]]);
  $index{$root} = $low{$root} = $next++;
  push @stack, $root;
  $on_stack{$root} = 1;
  while (@work) {
    my ($node, $pending) = @{$work[-1]};
    if (@$pending) {
      my $target = shift @$pending;
      if (!exists $index{$target}) {
        $index{$target} = $low{$target} = $next++;
        push @stack, $target;
        $on_stack{$target} = 1;
        push @work, [$target, [sort keys %{$edges{$target}}]];
      } elsif ($on_stack{$target}) {
        $low{$node} = $index{$target} if $index{$target} < $low{$node};
      }
      next;
    }
    pop @work;
    if (@work) {
      my $parent = $work[-1][0];
      $low{$parent} = $low{$node} if $low{$node} < $low{$parent};
    }
    next unless $low{$node} == $index{$node};
    my @component;
    while (1) {
      my $member = pop @stack;
      $on_stack{$member} = 0;
      push @component, $member;
      last if $member eq $node;
    }
    push @components, [sort @component] if @component > 1;
  }
}
@components = sort { @$b <=> @$a || $a->[0] cmp $b->[0] } @components;
my $modules = keys %edges;
my $largest = @components ? scalar @{$components[0]} : 1;
print "include_circles: $modules modules in $folder/, largest circle $largest (limit $limit)\n";
my $too_large = 0;
for my $component (@components) {
  my $size = @$component;
  my @names = map { substr($_, length($folder) + 1) } @$component;
  print "  circle of $size: @names\n";
  $too_large = 1 if $size > $limit;
}
if ($too_large) {
  print STDERR "include_circles: a circle of more than $limit modules: cut it with an interface",
    " in the lower module that the higher one implements\n";
  exit 1;
}
' "$folder" "$limit"
